// Updates that cannot complete: file descriptors or address space run short, a flush,
// write or move fails. A failure must end in false (exit 1 for the command line) with
// the package byte for byte as it was and nothing left beside it. And one that
// completes where there is room for the new package alone. (Full, read-only and
// unchangeable file systems, another user and file size limits are in the table of
// obstacles beside the update's reasons.)
#include "package/UpdateFault.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iterator>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

bool update(const QString& package, const QString& document)
{
    return KraZipUtils::UpdateFamilyParameterXml(wide(package), wide(document));
}

// Failure on the command line: exit 1 and one line of output that names the program.
void expectCommandFails(int exitCode, const QByteArray& output)
{
    EXPECT_EQ(exitCode, 1) << output.constData();
    EXPECT_TRUE(output.startsWith("orlabrix: ")) << output.constData();
    EXPECT_EQ(output.count('\n'), 1) << output.constData();
}

} // namespace

// The update needs room for the new package beside the old one, and one inode, no
// more: on a tmpfs that holds a package of many small entries, room for its new copy
// and a little more, but not for its entries unpacked (each file takes a page there,
// and an inode), it succeeds and leaves nothing else.
TEST_F(UpdateFault, RoomForTheNewPackageIsEnough)
{
    ORLABRIX_REQUIRE_MOUNTS();
    const QString document = newDocument();
    const QString source = sandboxRoot() + QStringLiteral("/source.zip");
    QByteArray errors;
    ASSERT_EQ(runProgram(QStringLiteral("python3"),
                         {QStringLiteral(ORLABRIX_UPDATE_PACKAGE_SCRIPT), QStringLiteral("--tiny"), source,
                          QStringLiteral("4000")},
                         nullptr, &errors),
              0)
        << errors.constData();
    const qint64 packageSize = QFileInfo(source).size();
    ASSERT_GT(packageSize, 0);
    const qint64 room = 2 * packageSize + 256 * 1024;
    // Unpacked, the entries alone would take a page each.
    ASSERT_LT(room, 4000 * 4096);
    const QString disk = sandboxRoot() + QStringLiteral("/disk");
    const QString folder = disk + QStringLiteral("/packages");
    const QString package = folder + QStringLiteral("/package.zip");
    ASSERT_TRUE(QDir().mkpath(disk));
    ScopedMount mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                       QStringLiteral("size=%1,nr_inodes=64").arg(room), QStringLiteral("tmpfs"), disk});
    ASSERT_TRUE(mount.mounted()) << qPrintable(mount.errors());
    ASSERT_TRUE(QDir().mkpath(folder) && QFile::copy(source, package));

    // What the room does not hold: the package unpacked beside it, by Info-ZIP's unzip.
    const QString probe = disk + QStringLiteral("/probe");
    EXPECT_NE(runProgram(QStringLiteral("unzip"), {QStringLiteral("-qq"), package, QStringLiteral("-d"), probe}), 0)
        << "the package unpacked fits, so this room proves nothing";
    ASSERT_TRUE(QDir(probe).removeRecursively());

    KraZipUtils::UpdateReport report;
    EXPECT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(package), wide(document), report))
        << KraZipUtils::UpdateFailureCode(report.failure) << " " << qt(report.subject).toStdString();
    EXPECT_EQ(verdict(package, source, document), QStringLiteral("new"));
    EXPECT_EQ(entryNames(disk), QStringList{QStringLiteral("packages")});
    EXPECT_EQ(entryNames(folder), QStringList{QStringLiteral("package.zip")});
}

// Too little address space for the command (its threads, their stacks and heaps): the
// update either completes or fails cleanly; should the process die instead, the package
// is still the old or the new one.
TEST_F(UpdateFault, AddressSpaceLimitLeavesThePackageWhole)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs a build without AddressSanitizer, whose shadow memory no address space limit holds";
#endif
    const Scene at = makeScene(400, 8.0);
    ASSERT_FALSE(HasFailure());
    int completed = 0;
    for (const int megabytes : {64, 96, 128, 192, 256, 384, 512, 1024, 4096}) {
        SCOPED_TRACE(megabytes);
        ASSERT_TRUE(restore(at));
        const Picture before = pictureOf(at.package);
        ChildProcess child;
        ChildLimits limits;
        limits.addressSpace = qint64(megabytes) * 1024 * 1024;
        ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH),
                                {QStringLiteral("update-family"), at.package, at.document}, at.output, limits));
        const int exitCode = child.wait();
        const QByteArray output = readFile(at.output);
        if (exitCode == 0) {
            ++completed;
            expectUpdatedAlone(at);
        } else if (exitCode == 1) {
            expectCommandFails(exitCode, output);
            expectUnchanged(at.package, before);
        } else {
            // Not even started (the loader found no room), or ended by a signal.
            const QString said = verdict(at.package, at.source, at.document);
            EXPECT_TRUE(said == QLatin1String("old") || said == QLatin1String("new"))
                << "exit " << exitCode << ": " << qPrintable(said) << "; " << output.constData();
        }
    }
    EXPECT_GT(completed, 0) << "not even 4 GiB of address space were enough";
}

// The process has only a few file descriptors left (a client that leaks them, say):
// whether the update then completes or fails, the package is whole and nothing stays
// beside it; the new package's removal, too, must manage with what is left.
TEST_F(UpdateFault, FewFileDescriptorsLeaveNothingBehind)
{
#if defined(__SANITIZE_ADDRESS__)
    // UndefinedBehaviorSanitizer's type check opens a pipe to probe memory; without a
    // descriptor to spare it reports every virtual call as one on a broken object.
    GTEST_SKIP() << "needs a build without the sanitizers, whose own checks need free file descriptors";
#endif
    const Scene at = makeScene(400, 4.0);
    ASSERT_FALSE(HasFailure());
    int completed = 0;
    for (const int left : {0, 1, 2, 3, 4, 5, 6, 8, 12, 16, 24, 32, 64}) {
        SCOPED_TRACE(left);
        ASSERT_TRUE(restore(at));
        const Picture before = pictureOf(at.package);
        bool updated = false;
        bool squeezed = false;
        {
            const FileDescriptorSqueeze squeeze(left);
            squeezed = squeeze.active();
            if (squeezed)
                updated = update(at.package, at.document);
        }
        ASSERT_TRUE(squeezed) << "could not take up the file descriptors";
        if (updated) {
            ++completed;
            expectUpdatedAlone(at);
        } else {
            expectUnchanged(at.package, before);
        }
    }
    EXPECT_GT(completed, 0) << "not even 64 free descriptors were enough";
}

// Failures that no real disk gives on demand, made by a preloaded library: the new
// package's flush or writes fail, or its move into place (an exchange, or on a file
// system that cannot exchange, a rename). Each must end in exit 1
// with the package as it was and nothing beside it. When only the folder's flush
// after the move fails, the package already holds the new one: then the command
// may report success, but a failure must not be claimed for a package that changed.
TEST_F(UpdateFault, FailingSystemCallsLeaveThePackageAsItWas)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs a build without AddressSanitizer, which must be the first library loaded";
#endif
    const Scene at = makeScene(60, 2.0);
    ASSERT_FALSE(HasFailure());
    struct Fault
    {
        const char* kind;
        bool mustFail;
        bool noExchange = false;
        const char* failedCall = nullptr; // the one failed, where it tells a way from another
    };
    const Fault faults[] = {
        {"fsync-file", true},
        {"write-beside", true},
        {"rename-over", true, false, "renameat2"},
        {"rename-over", true, true, "renameat"},
        {"fsync-folder", false},
    };
    const QString log = sandboxRoot() + QStringLiteral("/faults.log");
    for (const Fault& fault : faults) {
        SCOPED_TRACE(std::string(fault.kind) + (fault.noExchange ? ", no exchange" : ""));
        ASSERT_TRUE(restore(at));
        const QString target = QFileInfo(at.package).canonicalFilePath();
        const Picture before = pictureOf(at.package);
        QFile::remove(log);
        ChildLimits setup;
        setup.environment = QStringList{
            QStringLiteral("LD_PRELOAD=" ORLABRIX_FAULT_SHIM_PATH),
            QStringLiteral("ORLABRIX_FAULT=") + QString::fromLatin1(fault.kind),
            QStringLiteral("ORLABRIX_FAULT_FOLDER=") + QFileInfo(target).path(),
            QStringLiteral("ORLABRIX_FAULT_TARGET=") + target,
            QStringLiteral("ORLABRIX_FAULT_LOG=") + log,
            QStringLiteral("ORLABRIX_FAULT_NO_EXCHANGE=%1").arg(fault.noExchange ? 1 : 0),
        };
        ChildProcess child;
        ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH),
                                {QStringLiteral("update-family"), at.package, at.document}, at.output, setup));
        const int exitCode = child.wait();
        const QByteArray output = readFile(at.output);
        EXPECT_FALSE(readFile(log).isEmpty()) << "the fault was never made";
        if (fault.failedCall) {
            EXPECT_EQ(readFile(log).toStdString(), std::string(fault.failedCall) + "\n");
        }
        if (fault.mustFail || exitCode != 0) {
            expectCommandFails(exitCode, output);
            expectUnchanged(at.package, before);
        } else {
            expectUpdatedAlone(at);
        }
    }
}
