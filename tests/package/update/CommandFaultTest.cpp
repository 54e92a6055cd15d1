// The command stopped by SIGINT, SIGTERM or SIGHUP while it reads the package's entries
// and while it writes the new package: what it made is gone, the package is as it was,
// and the process ends as the signal would have ended it (a shell shows 128 plus its
// number). The reading commands under a file size limit, and what they say to another
// user; an update as a user whom a umask takes the owner's bits.
#include "package/UpdateFault.h"
#include "support/RequiredProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether the update run by child is reading the package's entries: it has read a
// good part of the package (its entries are read through before anything is written)
// and has made nothing beside it yet.
bool readsTheEntries(const ChildProcess& child, const QString& package)
{
    const QStringList names = entryNames(QFileInfo(package).path());
    return child.bytesRead() > QFileInfo(package).size() / 4
           && std::none_of(names.begin(), names.end(), &isPartialArchive);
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

// Large enough that reading the entries and writing the new package each take a while.
class UpdateSignal : public UpdateFaultScene
{
protected:
    UpdateSignal() : UpdateFaultScene(300, 100.0) {}
};

TEST_F(UpdateSignal, ASignalWhileUpdatingLeavesNothingAndEndsTheProcess)
{
    ASSERT_FALSE(HasFailure());
    const Scene& at = m_scene;
    const QStringList arguments{QStringLiteral("update-family"), at.package, at.document};
    const struct
    {
        const char* phase;
        std::function<bool(const ChildProcess&)> reached;
    } phases[] = {
        {"reading the entries", [&](const ChildProcess& child) { return readsTheEntries(child, at.package); }},
        {"writing the new package",
         [&](const ChildProcess&) {
             const QStringList names = entryNames(at.folder);
             return std::any_of(names.begin(), names.end(), &isPartialArchive);
         }},
    };
    for (const auto& signal : signalsThatStop) {
        for (const auto& phase : phases) {
            SCOPED_TRACE(std::string(signal.name) + " while " + phase.phase);
            ASSERT_TRUE(restore(at));
            const Picture before = pictureOf(at.package);
            ChildProcess child;
            ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH), arguments, at.output));
            ASSERT_TRUE(waitFor(child, [&] { return phase.reached(child); }))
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

// A signal ignored when the command starts, as nohup leaves SIGHUP, stays ignored: the
// update goes on to its end.
TEST_F(UpdateSignal, AnIgnoredHangupStaysIgnored)
{
    ORLABRIX_REQUIRE_PROGRAM("bash");
    ASSERT_FALSE(HasFailure());
    const Scene& at = m_scene;
    ASSERT_TRUE(restore(at));
    ChildProcess child;
    ASSERT_TRUE(
        child.start(QStringLiteral("/bin/bash"),
                    {QStringLiteral("-c"), QStringLiteral("trap '' HUP; exec \"$0\" \"$@\""),
                     QStringLiteral(ORLABRIX_CLI_PATH), QStringLiteral("update-family"), at.package, at.document},
                    at.output));
    ASSERT_TRUE(waitFor(child, [&] { return readsTheEntries(child, at.package); })) << readFile(at.output).constData();
    ASSERT_TRUE(child.sendSignal(SIGHUP));
    EXPECT_EQ(child.wait(), 0) << "ended by signal " << child.endingSignal() << ": " << readFile(at.output).constData();
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
    EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
}

// A signal while the command reads a long new document to see that it is well-formed
// stops it there: the package is never even opened.
TEST_F(UpdateSignal, ASignalWhileTheDocumentIsCheckedStopsBeforeThePackage)
{
    ASSERT_FALSE(HasFailure());
    const Scene& at = m_scene;
    ASSERT_TRUE(restore(at));
    const QString document = sandboxRoot() + QStringLiteral("/documents/long.xml");
    QByteArray bytes = "<family>\n";
    const QByteArray line = "  <parameter name=\"Width\" unit=\"mm\" value=\"120\"/>\n";
    bytes.reserve(200 * 1024 * 1024);
    while (bytes.size() < 200 * 1024 * 1024)
        bytes += line;
    bytes += "</family>\n";
    writeFile(document, bytes);
    bytes.clear();

    // Who opens what, as the kernel tells it.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const int documentWatch = ::inotify_add_watch(watcher, QFile::encodeName(document).constData(), IN_OPEN);
    const int packageWatch = ::inotify_add_watch(watcher, QFile::encodeName(at.package).constData(), IN_OPEN);
    ASSERT_GE(documentWatch, 0);
    ASSERT_GE(packageWatch, 0);
    bool documentOpened = false;
    bool packageOpened = false;
    const auto readEvents = [&] {
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(watcher, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (ssize_t offset = 0; offset < got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
                documentOpened = documentOpened || event->wd == documentWatch;
                packageOpened = packageOpened || event->wd == packageWatch;
                offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            }
        }
    };

    ChildProcess child;
    ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("update-family"), at.package, document},
                            at.output));
    ASSERT_TRUE(waitFor(child, [&] {
        readEvents();
        return documentOpened;
    })) << readFile(at.output).constData();
    ASSERT_FALSE(packageOpened);
    ASSERT_TRUE(child.sendSignal(SIGTERM));
    child.wait();
    readEvents();
    ::close(watcher);
    EXPECT_EQ(child.endingSignal(), SIGTERM);
    EXPECT_FALSE(packageOpened) << "the update went on after the signal";
    EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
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
    for (const char* command : {"category", "family-xml", "app-info"}) {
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
        EXPECT_TRUE(said.startsWith("orlabrix: ")
                    && said.endsWith(" bytes, more than the 1048576 bytes that the file size limit (ulimit -f) lets a "
                                     "file have\n")
                    && said.count('\n') == 1)
            << said.constData();
        expectNoTemporaryFolder(programData());
    }
}

// Linux takes a file size limit beyond the largest file offset (2^63 and up, short of
// none) as a negative one, which no write stays within: no byte may be written.
TEST_F(ReadSignal, AFileSizeLimitBeyondEveryOffsetIsNamed)
{
    ORLABRIX_REQUIRE_PROGRAM("prlimit");
    const QString path = package({{familyParametersEntry, "<f><category GUID=\"{c0ffee}\"/></f>"}});
    ASSERT_FALSE(HasFailure());
    QByteArray output;
    QByteArray errors;
    // Through pipes: under that limit not even a file of the command's output could be written.
    EXPECT_EQ(runProgram(QStringLiteral("prlimit"),
                         {QStringLiteral("--fsize=9223372036854775808:"), QStringLiteral(ORLABRIX_CLI_PATH),
                          QStringLiteral("family-xml"), path},
                         &output, &errors),
              1);
    EXPECT_EQ(output, QByteArray());
    EXPECT_TRUE(errors.endsWith(" bytes, more than the 0 bytes that the file size limit (ulimit -f) lets a file have\n")
                && errors.count('\n') == 1)
        << errors.constData();
    expectNoTemporaryFolder(programData());
}

// A package in a folder that the user may not enter is "permission denied", never
// missing, to the reading commands.
TEST_F(UpdateFault, TheReadingCommandsNamePermission)
{
    const QString document = newDocument();
    QString why;
    const QStringList asNobody = UpdateFault::asNobody(document, &why);
    if (asNobody.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    const QString folder = sandboxRoot() + QStringLiteral("/closed");
    const QString package = folder + QStringLiteral("/package.zip");
    makePackage(package, 20, 0.2);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const QString output = sandboxRoot() + QStringLiteral("/output.txt");
    for (const char* command : {"category", "family-xml", "app-info", "check"}) {
        SCOPED_TRACE(command);
        ChildProcess child;
        ASSERT_TRUE(
            child.start(asNobody.first(),
                        asNobody.mid(1) << QStringLiteral(ORLABRIX_CLI_PATH) << QLatin1String(command) << package,
                        output));
        EXPECT_EQ(child.wait(), 1);
        const QString says = QLatin1String(command) == QLatin1String("check")
                                 ? QStringLiteral("orlabrix: '%1' cannot be read: Permission denied\n")
                                 : QStringLiteral("orlabrix: cannot read '%1': Permission denied\n");
        EXPECT_EQ(readFile(output).toStdString(), says.arg(package).toStdString());
    }
}

// A umask that takes the owner's read bit (0477) or write bit (0377), or neither
// (0177), for a user whom modes stop: the new package's file is written through the
// descriptor that made it and only then given the old one's mode, so the update goes
// through, and the new package has the old one's mode.
TEST_F(UpdateFault, AUmaskThatTakesTheOwnersBitsStillUpdates)
{
    const QString document = newDocument();
    QString why;
    const QStringList asNobody = UpdateFault::asNobody(document, &why);
    if (asNobody.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    const QString folder = sandboxRoot() + QStringLiteral("/nobodys");
    const QString package = folder + QStringLiteral("/package.zip");
    const QString source = sandboxRoot() + QStringLiteral("/source.zip");
    makePackage(source, 40, 0.2);
    ASSERT_FALSE(HasFailure());
    const QString output = sandboxRoot() + QStringLiteral("/output.txt");
    for (const char* mask : {"0477", "0377", "0177"}) {
        SCOPED_TRACE(std::string("umask ") + mask);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(source, package));
        for (const QString& path : {folder, package})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(package).constData(), 0640), 0);
        ChildProcess child;
        ASSERT_TRUE(child.start(asNobody.first(),
                                asNobody.mid(1) << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                                                << QStringLiteral("umask %1 && exec \"$0\" update-family \"$1\" \"$2\"")
                                                       .arg(QLatin1String(mask))
                                                << QStringLiteral(ORLABRIX_CLI_PATH) << package << document,
                                output));
        EXPECT_EQ(child.wait(), 0) << readFile(output).constData();
        EXPECT_EQ(verdict(package, source, document).toStdString(), "new");
        EXPECT_EQ(QFileInfo(package).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                        | QFileDevice::ReadGroup);
        EXPECT_EQ(QFileInfo(package).ownerId(), 65534u);
        EXPECT_EQ(entryNames(folder).join(QLatin1Char(' ')).toStdString(), "package.zip");
    }
}
