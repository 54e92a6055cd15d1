// A reading command's reason is found in the one reading of the package: a package
// that another file replaces once the zip library has read and let go of it keeps the
// reason that reading met.
#include "package/UpdateChild.h"
#include "support/RequiredProgram.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace orlabrix::test;

TEST_F(UpdateFault, AReadingCommandKeepsTheReasonOfTheFileItRead)
{
    ORLABRIX_REQUIRE_PRELOAD();
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString good = packageWith(familyParametersEntry, "<f><category GUID=\"{c0ffee}\"/></f>");
    const QString path = sandboxRoot() + QStringLiteral("/packages/swapped.zip");
    const QString q = QLatin1Char('\'') + path + QLatin1Char('\'');
    const struct
    {
        const char* fixture;
        const char* reason;
        QString says;
    } cases[] = {
        {"not-a-zip.zip", "not_a_zip_archive", q + QStringLiteral(" is not a zip archive")},
        {"junk-in-front.zip", "leading_bytes",
         q
             + QStringLiteral(" has 62 bytes before its zip archive that the archive's offsets leave out (data put in "
                              "front without moving them), so it cannot be opened as it is")},
    };
    for (const auto& c : cases) {
        for (const char* command : {"category", "family-xml", "app-info"}) {
            SCOPED_TRACE(std::string(c.fixture) + " " + command);
            writeFile(path, readFile(dataFile(c.fixture)));
            // The first close of the package is the zip library's, once it has refused it.
            PausedChild child({QStringLiteral(ORLABRIX_CLI_PATH), QStringLiteral("--json"), QLatin1String(command),
                               path},
                              path, "pause-close", 1);
            ASSERT_TRUE(child.stopped()) << child.output().constData();
            const QString replacement = path + QStringLiteral(".new");
            writeFile(replacement, readFile(good));
            ASSERT_EQ(std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()), 0);
            child.resume();
            EXPECT_EQ(child.wait(), 1);
            const QJsonObject json = QJsonDocument::fromJson(child.output()).object();
            EXPECT_EQ(json.value(QStringLiteral("reason")).toString().toStdString(), c.reason)
                << child.output().constData();
            EXPECT_EQ(json.value(QStringLiteral("error")).toString().toStdString(), c.says.toStdString());
        }
    }
}
