// The command stopped by SIGINT, SIGTERM or SIGHUP while it extracts and while it
// writes, and run under a file size limit: what it made is gone, the package is as it
// was, and the process ends as the signal would have ended it (a shell shows 128 plus
// its number), or with status 1 where a write past the limit failed.
#include "UpdateFault.h"
#include "support/RequiredProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>

using namespace orlabrix::test;

namespace {

const struct
{
    int number;
    const char* name;
} signalsThatStop[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

bool isPartialArchive(const QString& name)
{
    return name.startsWith(QLatin1String(".orlabrix-")) && name.endsWith(QLatin1String(".partial"));
}

// Waits, looking every tenth of a millisecond, until seen holds or the child ends;
// whether seen came first.
bool waitFor(ChildProcess& child, const std::function<bool()>& seen)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        if (seen())
            return true;
        if (child.hasEnded())
            return false;
        QThread::usleep(100);
    }
    return false;
}

} // namespace

class UpdateSignal : public UpdateFault
{
protected:
    void SetUp() override
    {
        UpdateFault::SetUp();
        if (IsSkipped())
            return;
        // Large enough that extracting and writing each last a good part of a second.
        m_scene = makeScene(300, 100.0);
    }

    Scene m_scene;
};

TEST_F(UpdateSignal, ASignalWhileUpdatingLeavesNothingAndEndsTheProcess)
{
    ASSERT_FALSE(HasFailure());
    const Scene& at = m_scene;
    const QStringList arguments{QStringLiteral("update-family"), at.package, at.document};
    const struct
    {
        const char* phase;
        std::function<bool(const QStringList&)> reached;
    } phases[] = {
        {"extracting",
         [](const QStringList& names) {
             return std::any_of(names.begin(), names.end(), &isBracedUuid)
                    && std::none_of(names.begin(), names.end(), &isPartialArchive);
         }},
        {"writing", [](const QStringList& names) { return std::any_of(names.begin(), names.end(), &isPartialArchive); }},
    };
    for (const auto& signal : signalsThatStop) {
        for (const auto& phase : phases) {
            SCOPED_TRACE(std::string(signal.name) + " while " + phase.phase);
            ASSERT_TRUE(restore(at));
            const Picture before = pictureOf(at.package);
            ChildProcess child;
            ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH), arguments, at.output));
            ASSERT_TRUE(waitFor(child, [&] { return phase.reached(entryNames(at.folder)); }))
                << "the update ended before it was seen " << phase.phase << ": " << readFile(at.output).constData();
            ASSERT_TRUE(child.sendSignal(signal.number));
            const int exitCode = child.wait();
            EXPECT_EQ(child.endingSignal(), signal.number) << "exit code " << exitCode;
            EXPECT_EQ(readFile(at.output), QByteArray());
            expectUnchanged(at.package, before);
        }
    }
    // Nothing of them stands in the way of the next update.
    ASSERT_EQ(runUpdateCommand(at.package, at.document, nullptr), 0);
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
}

// Under ulimit -f the write past the limit fails, rather than SIGXFSZ ending the
// process on the spot, and the update fails as at a full disk.
TEST_F(UpdateSignal, AFileSizeLimitFailsTheUpdateCleanly)
{
    ASSERT_FALSE(HasFailure());
    const Scene& at = m_scene;
    ASSERT_TRUE(restore(at));
    const qint64 packageSize = QFileInfo(at.package).size();
    // Above any one extracted file at first, then below.
    for (const qint64 limit : {packageSize / 2, qint64(64 * 1024)}) {
        SCOPED_TRACE(limit);
        const Picture before = pictureOf(at.package);
        ChildProcess child;
        ChildLimits limits;
        limits.fileSize = limit;
        limits.fileSizeSignal = true;
        ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH),
                                {QStringLiteral("update-family"), at.package, at.document}, at.output, limits));
        EXPECT_EQ(child.wait(), 1) << "ended by signal " << child.endingSignal();
        const QByteArray said = readFile(at.output);
        EXPECT_TRUE(said.startsWith("orlabrix: could not update ") && said.count('\n') == 1) << said.constData();
        expectUnchanged(at.package, before);
    }
}

// The reading commands extract their document into a folder of their own in the
// application data folder; a signal while they do so leaves none of it behind.
class ReadSignal : public PackageTest
{
protected:
    static QString programData() { return homeFolder() + QStringLiteral("/.local/share/OrlaBrix/orlabrix"); }

    // Both documents large enough for their extraction to take a while.
    static QString largeDocumentsPackage()
    {
        const QByteArray padding(120 * 1024 * 1024, ' ');
        return package({{familyParametersEntry, "<f><category GUID=\"{c0ffee}\"/>" + padding + "</f>"},
                        {editorVersionEntry, "<v><ProjectAppName>Brix</ProjectAppName>" + padding + "</v>"}});
    }
};

TEST_F(ReadSignal, ASignalWhileReadingLeavesNoFolderAndEndsTheProcess)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = largeDocumentsPackage();
    ASSERT_FALSE(HasFailure());
    const QByteArray before = readFile(path);
    const QString output = sandboxRoot() + QStringLiteral("/output.txt");
    for (const char* command : {"category", "family-xml", "app-info", "check"}) {
        for (const auto& signal : signalsThatStop) {
            SCOPED_TRACE(std::string(command) + " " + signal.name);
            ChildProcess child;
            ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH), {QLatin1String(command), path}, output));
            ASSERT_TRUE(waitFor(child, [&] { return !bracedUuidNames(programData()).isEmpty(); }))
                << "ended before its folder was seen: " << readFile(output).left(300).constData();
            ASSERT_TRUE(child.sendSignal(signal.number));
            const int exitCode = child.wait();
            EXPECT_EQ(child.endingSignal(), signal.number) << "exit code " << exitCode;
            EXPECT_EQ(readFile(output), QByteArray());
            expectNoTemporaryFolder(programData());
        }
    }
    EXPECT_TRUE(readFile(path) == before);
}

TEST_F(ReadSignal, AFileSizeLimitFailsTheReadCleanly)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = largeDocumentsPackage();
    ASSERT_FALSE(HasFailure());
    const QString output = sandboxRoot() + QStringLiteral("/output.txt");
    for (const char* command : {"category", "family-xml", "app-info"}) {
        SCOPED_TRACE(command);
        ChildProcess child;
        ChildLimits limits;
        limits.fileSize = 1024 * 1024;
        limits.fileSizeSignal = true;
        ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH), {QLatin1String(command), path}, output, limits));
        EXPECT_EQ(child.wait(), 1) << "ended by signal " << child.endingSignal();
        const QByteArray said = readFile(output);
        EXPECT_TRUE(said.startsWith("orlabrix: ") && said.count('\n') == 1) << said.constData();
        expectNoTemporaryFolder(programData());
    }
}
