// What `orlabrix update-family` makes of every package fixture, compared with what it
// made when tests/data/record_update_listings.py recorded tests/data/update-listings:
// the listing (tests/data/update_listing.py) of the updated package, or the reason
// for a refusal, the package then left byte for byte as it was. A change in how the
// update writes shows here as the listing lines that differ.
#include "package/PackageTest.h"
#include "support/CliSupport.h"
#include "support/RequiredProgram.h"

#include <orlabrix/ZipInput.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cctype>
#include <string>

using namespace orlabrix::test;

namespace {

const QString dataFolder = QStringLiteral(ORLABRIX_TEST_DATA_DIR);

QString listingFile(const QString& fixture)
{
    return dataFolder + QStringLiteral("/update-listings/") + QFileInfo(fixture).completeBaseName()
           + QStringLiteral(".txt");
}

QStringList fixtures()
{
    return QDir(dataFolder).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
}

// Every character outside printable ASCII as \u{HEX}, as the recording script shows it.
QString shown(const QString& text)
{
    QString result;
    for (const uint c : text.toUcs4()) {
        if (c >= 0x20 && c <= 0x7e)
            result += QChar(c);
        else
            result += QStringLiteral("\\u{%1}").arg(c, 0, 16);
    }
    return result;
}

// "refused: CODE SUBJECT", the subject as the error line names it ("-" where it names
// none), a path in folder given relative to it.
QString refusalLine(const QJsonObject& result, const QString& package, const QString& folder)
{
    const QString error = result.value(QStringLiteral("error")).toString();
    const QString start = QStringLiteral("could not update '%1': ").arg(package);
    const QString end = QStringLiteral("; the package is unchanged");
    if (!error.startsWith(start) || !error.endsWith(end))
        return QStringLiteral("an error of another form: ") + error;
    const QString what = error.mid(start.size(), error.size() - start.size() - end.size());
    const auto colon = what.indexOf(QStringLiteral(": "));
    QString subject = colon < 0 ? QStringLiteral("-") : what.mid(colon + 2);
    if (subject.size() >= 2 && subject.startsWith(QLatin1Char('\'')) && subject.endsWith(QLatin1Char('\''))) {
        QString name = subject.mid(1, subject.size() - 2);
        if (name == folder)
            name = QStringLiteral(".");
        else if (name.startsWith(folder + QLatin1Char('/')))
            name = name.mid(folder.size() + 1);
        subject = QLatin1Char('\'') + name + QLatin1Char('\'');
    }
    return QStringLiteral("refused: %1 %2\n").arg(result.value(QStringLiteral("reason")).toString(), shown(subject));
}

// The lines of one text missing from the other, "-" expected and "+" found, in order:
// a listing's every line names its entry, so they say what changed without context.
std::string differingLines(const QString& expected, const QString& actual)
{
    const QStringList want = expected.split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    const QSet<QString> wanted(want.begin(), want.end());
    const QSet<QString> gotten(got.begin(), got.end());
    QStringList shownLines;
    for (const QString& line : want) {
        if (!gotten.contains(line))
            shownLines << QStringLiteral("- ") + line;
    }
    for (const QString& line : got) {
        if (!wanted.contains(line))
            shownLines << QStringLiteral("+ ") + line;
    }
    // Only the order differs: the first place where it does.
    if (shownLines.isEmpty()) {
        for (int i = 0; i < qMin(want.size(), got.size()); ++i) {
            if (want.at(i) != got.at(i)) {
                shownLines << QStringLiteral("line %1: expected: %2").arg(i + 1).arg(want.at(i))
                           << QStringLiteral("line %1: found:    %2").arg(i + 1).arg(got.at(i));
                break;
            }
        }
    }
    const int limit = 60;
    const auto more = shownLines.size() - limit;
    if (more > 0) {
        shownLines = shownLines.mid(0, limit);
        shownLines << QStringLiteral("... and %1 more").arg(more);
    }
    return shownLines.join(QLatin1Char('\n')).toStdString();
}

// The first entry that this build of libzip cannot decompress (bzip2 and LZMA are
// options of its build), which the update then refuses; empty where there is none.
QString unreadableHere(const QString& zipPath)
{
    orlabrix::ZipInput input;
    if (!input.OpenZipFile(zipPath.toStdWString()))
        return QString();
    for (std::uint64_t index = 0; index < input.GetEntryCount(); ++index) {
        orlabrix::ZipInput::EntryInfo info;
        if (input.GetEntryInfo(index, info) && !info.methodReadable && info.encryption == 0 && !info.isFolder
            && info.method != 0 && info.method != 8 && info.size > 0)
            return QString::fromStdWString(info.name);
    }
    return QString();
}

class UpdateListing : public PackageTest, public ::testing::WithParamInterface<QString>
{};

} // namespace

// No fixture goes without a listing, and no listing stays for a fixture that is gone.
TEST_F(PackageTest, EveryFixtureHasAnUpdateListing)
{
    QStringList expected;
    for (const QString& fixture : fixtures())
        expected << QFileInfo(listingFile(fixture)).fileName();
    ASSERT_FALSE(expected.isEmpty());
    const QStringList listings =
        QDir(dataFolder + QStringLiteral("/update-listings")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(listings.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST_P(UpdateListing, UpdateWritesWhatWasRecorded)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString fixture = GetParam();
    SCOPED_TRACE(qPrintable(fixture));
    const QString recordedFile = listingFile(fixture);
    ASSERT_TRUE(QFileInfo(recordedFile).isFile()) << "no listing recorded for " << qPrintable(fixture);
    QString recorded = QString::fromUtf8(readFile(recordedFile));
#ifdef Q_OS_WIN
    if (fixture == QLatin1String("carried-details.zip"))
        GTEST_SKIP() << "its times are recorded for a zone that TZ sets, which Windows does not read";
#endif
    // Recorded where libzip reads every method; a build that cannot decompress one
    // cannot check the entry, and the update refuses it by name.
    const QString unreadable = unreadableHere(dataFolder + QLatin1Char('/') + fixture);
    if (!unreadable.isEmpty() && !recorded.startsWith(QLatin1String("refused: ")))
        recorded = QStringLiteral("refused: unsupported_entry '%1'\n").arg(shown(unreadable));

    const QString folder = sandboxRoot() + QStringLiteral("/packages");
    const QString package = folder + QLatin1Char('/') + fixture;
    const QByteArray original = readFile(dataFolder + QLatin1Char('/') + fixture);
    writeFile(package, original);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // carried-details.zip holds times that local time there cannot give back.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    const CliRun run = runCli({QStringLiteral("update-family"), QStringLiteral("--json"), package,
                               dataFolder + QStringLiteral("/update-document.xml")},
                              environment);
    const QJsonObject result = QJsonDocument::fromJson(run.output).object();
    const QJsonValue updated = result.value(QStringLiteral("updated"));
    ASSERT_TRUE(updated.isBool()) << run.ending.toStdString() << "\n"
                                  << run.output.constData() << run.errors.constData();

    QString found;
    if (updated.toBool()) {
        EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
        QByteArray listing;
        QByteArray errors;
        ASSERT_EQ(runProgram(QStringLiteral("python3"), {dataFolder + QStringLiteral("/update_listing.py"), package},
                             &listing, &errors),
                  0)
            << "the updated package cannot be listed: " << errors.constData();
        found = QString::fromUtf8(listing);
    } else {
        EXPECT_EQ(run.exitCode, 1) << run.errors.constData();
        found = refusalLine(result, package, folder);
        EXPECT_TRUE(readFile(package) == original) << "refused, yet the package changed";
    }
    EXPECT_EQ(entryNames(folder).join(QLatin1Char(' ')).toStdString(), fixture.toStdString())
        << "the update left files beside the package";
    EXPECT_TRUE(found == recorded) << qPrintable(fixture) << ": the update gives otherwise than "
                                   << qPrintable(recordedFile) << ":\n"
                                   << differingLines(recorded, found);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UpdateListing, ::testing::ValuesIn(fixtures()),
                         [](const ::testing::TestParamInfo<QString>& param) {
                             std::string name;
                             for (const char c : QFileInfo(param.param).completeBaseName().toStdString())
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
