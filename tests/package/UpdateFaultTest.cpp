// Updates that cannot complete: the file system has no room or no inode for the new
// package, or room for part of it only, the file size limit is reached, the folder or
// the package file is read-only, file descriptors or address space run short, a flush,
// write or move fails. A failure must end in false (exit 1 for the command line) with
// the package byte for byte as it was and nothing left beside it; most cases then show
// that the same update succeeds once the obstacle is gone. And one that completes where
// there is room for the new package alone.
#include "UpdateFault.h"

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

namespace {

// Takes up the room (bytes or inodes) of the file system holding folder with files in
// folder until no more than `left` is free; the actual amount left, or -1.
qint64 squeeze(const QString& folder, bool inodes, qint64 left)
{
    if (!QDir().mkpath(folder))
        return -1;
    int count = 0;
    if (inodes) {
        for (qint64 take = fileSystemUse(folder).freeInodes - left; take > 0; --take) {
            QFile file(folder + QStringLiteral("/%1").arg(++count));
            if (!file.open(QIODevice::WriteOnly))
                break;
        }
        return fileSystemUse(folder).freeInodes;
    }
    // The allocations' own bookkeeping takes room too, so a few rounds close the gap.
    for (int round = 0; round < 8; ++round) {
        const FileSystemUse use = fileSystemUse(folder);
        const qint64 take = use.freeBytes - left;
        if (take < use.blockSize)
            break;
        const QString path = folder + QStringLiteral("/%1").arg(++count);
        if (!allocateFile(path, take) && !allocateFile(path, take - 16 * use.blockSize))
            allocateFile(path, take / 2);
    }
    return fileSystemUse(folder).freeBytes;
}

} // namespace

TEST_F(UpdateFault, FullFileSystemLeavesThePackageAsItWas)
{
    ORLABRIX_REQUIRE_MOUNTS();
    const QString document = newDocument();
    const QString image = sandboxRoot() + QStringLiteral("/ext4.img");
    struct FileSystem
    {
        const char* what;
        QStringList mountArguments; // the mount point comes last
    };
    const FileSystem fileSystems[] = {
        {"tmpfs",
         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
          QStringLiteral("size=16m,nr_inodes=4096"), QStringLiteral("tmpfs")}},
        {"ext4 on a loop device", {QStringLiteral("-o"), QStringLiteral("loop"), image}},
    };
    struct Content
    {
        const char* what;
        double megabytes;
        double randomShare;
    };
    const Content contents[] = {
        {"mostly incompressible entries", 2.0, 0.8},
        {"text entries that compress", 0.5, 0.0},
    };
    // What is left free after the package, as a share of the new package's size and
    // bytes short of it.
    struct Squeeze
    {
        const char* what;
        bool inodes;
        double newShare;
        qint64 short_;
    };
    const Squeeze squeezes[] = {
        {"no room at all", false, 0.0, 0},
        {"room for part of the new package", false, 0.5, 0},
        {"room for all of the new package but its end", false, 1.0, 160 * 1024},
        {"no inode for the new package", true, 0.0, 0},
    };

    QString sources[std::size(contents)];
    for (size_t i = 0; i < std::size(contents); ++i) {
        sources[i] = sandboxRoot() + QStringLiteral("/source-%1.zip").arg(i);
        makePackage(sources[i], 120, contents[i].megabytes, static_cast<int>(i) + 1, contents[i].randomShare);
        ASSERT_FALSE(HasFailure());
    }
    const QString disk = sandboxRoot() + QStringLiteral("/disk");
    const QString folder = disk + QStringLiteral("/packages");
    const QString filler = disk + QStringLiteral("/filler");
    const QString package = folder + QStringLiteral("/package.zip");
    ASSERT_TRUE(QDir().mkpath(disk));

    for (const FileSystem& fileSystem : fileSystems) {
        SCOPED_TRACE(fileSystem.what);
        if (fileSystem.mountArguments.contains(image)) {
            QFile imageFile(image);
            ASSERT_TRUE(imageFile.open(QIODevice::WriteOnly) && imageFile.resize(32 * 1024 * 1024));
            imageFile.close();
            QByteArray errors;
            if (runProgram(QStringLiteral("mkfs.ext4"),
                           {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("0"),
                            QStringLiteral("-b"), QStringLiteral("4096"), QStringLiteral("-N"), QStringLiteral("4096"),
                            image},
                           nullptr, &errors)
                != 0)
                GTEST_SKIP() << "needs mkfs.ext4 (e2fsprogs): " << errors.constData();
        }
        ScopedMount mount(fileSystem.mountArguments + QStringList{disk});
        if (!mount.mounted())
            GTEST_SKIP() << "cannot mount " << fileSystem.what
                         << " (a loop device is needed for the image): " << qPrintable(mount.errors());

        for (size_t c = 0; c < std::size(contents); ++c) {
            SCOPED_TRACE(contents[c].what);
            const QString& source = sources[c];

            // The new package's size, from an update while there is room.
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder) && QFile::copy(source, package));
            ASSERT_TRUE(update(package, document));
            const qint64 newSize = QFileInfo(package).size();
            ASSERT_GT(newSize, 2 * 160 * 1024);
            QFile::remove(package);
            ASSERT_TRUE(QFile::copy(source, package));

            for (const Squeeze& limit : squeezes) {
                SCOPED_TRACE(limit.what);
                const qint64 wanted = static_cast<qint64>(limit.newShare * static_cast<double>(newSize)) - limit.short_;
                const qint64 left = squeeze(filler, limit.inodes, wanted);
                ASSERT_GE(left, 0);
                // Bookkeeping may make it a little more or less than asked, never enough to matter.
                const qint64 slack = limit.inodes ? 0 : 64 * 1024;
                ASSERT_LE(left, wanted + slack) << "asked to leave " << wanted;
                ASSERT_GE(left, wanted - slack) << "asked to leave " << wanted;

                const Picture before = pictureOf(package);
                EXPECT_FALSE(update(package, document)) << left << (limit.inodes ? " inodes" : " bytes") << " left";
                expectUnchanged(package, before);

                ASSERT_TRUE(QDir(filler).removeRecursively());
                EXPECT_TRUE(update(package, document)) << "with room again";
                EXPECT_EQ(verdict(package, source, document), QStringLiteral("new"));
                EXPECT_EQ(entryNames(folder), QStringList{QStringLiteral("package.zip")});
                QFile::remove(package);
                ASSERT_TRUE(QFile::copy(source, package));
            }
        }
    }
}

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

// A file size limit that the new package outgrows by half, by its very last byte, and
// at its first write.
TEST_F(UpdateFault, FileSizeLimitLeavesThePackageAsItWas)
{
    const QString document = newDocument();
    const QString source = sandboxRoot() + QStringLiteral("/source.zip");
    makePackage(source, 60, 3.0);
    ASSERT_FALSE(HasFailure());

    // The size of the package that the update writes, from an update without a limit.
    const QString trial = sandboxRoot() + QStringLiteral("/trial/package.zip");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(trial).path()));
    ASSERT_TRUE(QFile::copy(source, trial));
    QByteArray errors;
    ASSERT_EQ(runUpdateCommand(trial, document, &errors), 0) << errors.constData();
    ASSERT_EQ(verdict(trial, source, document), QStringLiteral("new"));
    const qint64 written = QFileInfo(trial).size();
    ASSERT_GT(written, 2 * 4096);

    const QString package = sandboxRoot() + QStringLiteral("/limited/package.zip");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(package).path()));
    ASSERT_TRUE(QFile::copy(source, package));
    const QString outputPath = sandboxRoot() + QStringLiteral("/output.txt");
    for (const qint64 limit : {written / 2, written - 1, qint64(4096)}) {
        SCOPED_TRACE(limit);
        const Picture before = pictureOf(package);
        ChildProcess child;
        ChildLimits limits;
        limits.fileSize = limit;
        ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("update-family"), package, document},
                                outputPath, limits));
        const int exitCode = child.wait();
        expectCommandFails(exitCode, readFile(outputPath));
        expectUnchanged(package, before);
    }
    ASSERT_EQ(runUpdateCommand(package, document, &errors), 0) << "without the limit: " << errors.constData();
    EXPECT_EQ(verdict(package, source, document), QStringLiteral("new"));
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
            EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
            EXPECT_EQ(entryNames(at.folder).join(QStringLiteral(", ")).toStdString(), "package.zip");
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

namespace {

// A package that cannot be changed where it stands: the update fails from the library
// and from the command line, and leaves nothing.
void expectRefusedWhileReadOnly(const QString& package, const QString& document)
{
    const UpdateFault::Picture before = UpdateFault::pictureOf(package);
    EXPECT_FALSE(update(package, document));
    UpdateFault::expectUnchanged(package, before);
    QByteArray output;
    QByteArray errors;
    const int exitCode = runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                                    {QStringLiteral("update-family"), package, document}, &output, &errors);
    EXPECT_EQ(output, QByteArray());
    expectCommandFails(exitCode, errors);
    UpdateFault::expectUnchanged(package, before);
}

// The attribute goes again however the test ends, or the sandbox could not be removed.
class Immutable
{
public:
    explicit Immutable(const QString& path)
        : m_path(path),
          m_set(runProgram(QStringLiteral("chattr"), {QStringLiteral("+i"), path}, nullptr, &m_errors) == 0)
    {}
    ~Immutable()
    {
        if (m_set)
            runProgram(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    }
    bool set() const { return m_set; }
    QByteArray errors() const { return m_errors; }

private:
    QString m_path;
    QByteArray m_errors;
    bool m_set;
};

} // namespace

TEST_F(UpdateFault, ReadOnlyMountLeavesThePackageAsItWas)
{
    ORLABRIX_REQUIRE_MOUNTS();
    const QString document = newDocument();
    const QString folder = sandboxRoot() + QStringLiteral("/packages");
    const QString view = sandboxRoot() + QStringLiteral("/read-only");
    makePackage(folder + QStringLiteral("/package.zip"), 40, 0.5);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(QDir().mkpath(view));
    {
        ScopedMount mount({QStringLiteral("--bind"), folder, view});
        ASSERT_TRUE(mount.mounted()) << qPrintable(mount.errors());
        ASSERT_TRUE(mount.remount(QStringLiteral("ro,bind"))) << qPrintable(mount.errors());
        expectRefusedWhileReadOnly(view + QStringLiteral("/package.zip"), document);
    }
    EXPECT_TRUE(update(folder + QStringLiteral("/package.zip"), document)) << "once writable";
}

// Made immutable (chattr +i): the folder, while the package file itself stays
// writable, so that a package rewritten in place would pass; or the package file in a
// writable folder, so that the whole new package is written before the move fails, and
// it must not be left behind.
TEST_F(UpdateFault, ImmutableFolderOrPackageLeavesThePackageAsItWas)
{
    const QString document = newDocument();
    const QString folder = sandboxRoot() + QStringLiteral("/packages");
    const QString package = folder + QStringLiteral("/package.zip");
    makePackage(package, 40, 0.5);
    ASSERT_FALSE(HasFailure());
    for (const QString& locked : {folder, package}) {
        SCOPED_TRACE(qPrintable(locked));
        {
            const Immutable immutable(locked);
            if (!immutable.set())
                GTEST_SKIP() << "needs root and a file system with the immutable attribute (chattr +i): "
                             << immutable.errors().constData();
            expectRefusedWhileReadOnly(package, document);
        }
        EXPECT_TRUE(update(package, document)) << "once changeable";
    }
}

// The package file is a read-only mount point of its own: no rename can replace it.
TEST_F(UpdateFault, MountedPackageFileIsLeftAsItWas)
{
    ORLABRIX_REQUIRE_MOUNTS();
    const QString document = newDocument();
    const QString package = sandboxRoot() + QStringLiteral("/packages/package.zip");
    makePackage(package, 40, 0.5);
    ASSERT_FALSE(HasFailure());
    {
        ScopedMount mount({QStringLiteral("--bind"), package, package});
        ASSERT_TRUE(mount.mounted()) << qPrintable(mount.errors());
        ASSERT_TRUE(mount.remount(QStringLiteral("ro,bind"))) << qPrintable(mount.errors());
        expectRefusedWhileReadOnly(package, document);
    }
    EXPECT_TRUE(update(package, document)) << "once unmounted";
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
            EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
            EXPECT_EQ(entryNames(at.folder).join(QStringLiteral(", ")).toStdString(), "package.zip")
                << "the update succeeded";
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
            EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
            EXPECT_EQ(entryNames(at.folder).join(QStringLiteral(", ")).toStdString(), "package.zip");
        }
    }
}
