// Updates that the system or another writer makes fail, and what they say about it:
// another user's files and folders, full and read-only file systems, a file size
// limit, a path the system cannot take, documents that are no regular files, a
// package changed at the last moment, a flush that fails on its own; and what an
// update leaves open to others while it runs or once it is killed.
#include "package/UpdateChild.h"
#include "package/UpdateFault.h"
#include "support/RemovalBlock.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// What the command line says of a reason, as its user reads it.
QString reasonText(const std::string& code)
{
    static const std::map<std::string, QString> texts = {
        {"disk_full", QStringLiteral("disk full")},
        {"read_only", QStringLiteral("read-only")},
        {"permission_denied", QStringLiteral("permission denied")},
        {"file_size_limit", QStringLiteral("file size limit reached")},
    };
    const auto found = texts.find(code);
    return found == texts.end() ? QString::fromStdString(code) : found->second;
}

QString quotedName(const QString& name)
{
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

// What an obstacle to the update is: where the package stands, what the report must
// name, whom the update runs as and under what limits, and how the obstacle goes.
struct Obstacle
{
    QString source;
    QString package;
    QString subject;
    QString packageAfter; // where the package stands once the obstacle is gone, if elsewhere
    QStringList prefix;   // setpriv, to run as another user
    ChildLimits limits;
    std::vector<std::shared_ptr<void>> held;   // mounts and blocks that are the obstacle
    std::vector<std::shared_ptr<void>> ground; // mounts that the package stands on
    std::function<void()> lift;
    QString skipped; // why the obstacle could not be set up
};

struct Scenario
{
    std::string what;
    const char* code;
    std::function<void(Obstacle&)> setUp;
};

// A fresh copy of source as folder/package.zip, folder made anew.
QString put(const QString& folder, const QString& source)
{
    QDir(folder).removeRecursively();
    const QString package = folder + QStringLiteral("/package.zip");
    if (!QDir().mkpath(folder) || !QFile::copy(source, package))
        ADD_FAILURE() << "could not put the package in " << qPrintable(folder);
    return package;
}

// Undone last to first: a later mount may stand on an earlier one.
void release(std::vector<std::shared_ptr<void>>& held)
{
    while (!held.empty())
        held.pop_back();
}

// Whether this process may mount, in a namespace of its own; else the obstacle is skipped.
bool mountsAllowed(Obstacle& o)
{
    static const QString noNamespace = [] {
        QString why;
        return enterPrivateMountNamespace(&why) ? QString() : why;
    }();
    if (!noNamespace.isEmpty())
        o.skipped = QStringLiteral("needs root (CAP_SYS_ADMIN) to mount file systems: ") + noNamespace;
    return noNamespace.isEmpty();
}

// The mount held by the obstacle; null (the obstacle skipped) where it cannot be made.
ScopedMount* mountFor(Obstacle& o, const QStringList& arguments, bool ground = false)
{
    if (!mountsAllowed(o))
        return nullptr;
    auto mount = std::make_shared<ScopedMount>(arguments);
    if (!mount->mounted()) {
        o.skipped = QStringLiteral("cannot mount: ") + mount->errors();
        return nullptr;
    }
    (ground ? o.ground : o.held).push_back(mount);
    return mount.get();
}

void block(Obstacle& o, const QString& path, RemovalBlock::Means means)
{
    if (means != RemovalBlock::ImmutableOnly && !mountsAllowed(o))
        return;
    auto blocked = std::make_shared<RemovalBlock>(path, means);
    if (!blocked->active())
        o.skipped = blocked->why();
    o.held.push_back(blocked);
}

// The command line's update as the obstacle has it: exit 1 and its one line on the
// standard error, nothing on the standard output; with --json the same line and the
// library's reason.
void expectTheCommandRefuses(const Obstacle& o, const QString& document, const char* code)
{
    const QString output = sandboxRoot() + QStringLiteral("/output.txt");
    const QString errors = sandboxRoot() + QStringLiteral("/errors.txt");
    const bool packageNamed = o.subject == o.package || canonical(o.subject) == canonical(o.package);
    const QString line = QStringLiteral("could not update %1: %2%3; the package is unchanged")
                             .arg(quotedName(o.package), reasonText(code),
                                  packageNamed ? QString() : QStringLiteral(": ") + quotedName(o.subject));
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "the command line with --json" : "the command line");
        QStringList arguments = o.prefix;
        arguments << QStringLiteral(ORLABRIX_CLI_PATH);
        if (json)
            arguments << QStringLiteral("--json");
        arguments << QStringLiteral("update-family") << o.package << document;
        ChildProcess child;
        const QString program = arguments.takeFirst();
        ASSERT_TRUE(child.start(program, arguments, output, o.limits, errors));
        EXPECT_EQ(child.wait(), 1) << "ended by signal " << child.endingSignal();
        if (json) {
            const QJsonObject result = QJsonDocument::fromJson(readFile(output)).object();
            EXPECT_EQ(result.value(QStringLiteral("reason")).toString(), QLatin1String(code))
                << readFile(output).constData();
            EXPECT_EQ(result.value(QStringLiteral("error")).toString(), line);
        } else {
            EXPECT_EQ(readFile(output), QByteArray());
            EXPECT_EQ(readFile(errors).toStdString(),
                      QString(QStringLiteral("orlabrix: ") + line + QLatin1Char('\n')).toStdString());
        }
    }
}

} // namespace

// What stops an update: a file system with no room or no inode for the new package, or
// room for part of it only (tmpfs and ext4, packages that compress and that do not), a
// read-only file system, mount or package file, an immutable folder or package, another
// user who may not enter, read or write, a file size limit that the new package
// outgrows (with SIGXFSZ ignored, and left for the command to deal with). Each makes the
// library report its reason and subject and the command line say it in one line, exit
// 1, and leave the package byte for byte as it was with nothing beside it; once the
// obstacle is gone the same update succeeds.
TEST_F(UpdateFault, AnObstacleLeavesThePackageAndIsNamed)
{
    const QString document = newDocument();
    const Content contents[] = {
        {"mostly incompressible entries", 120, 2.0, 0.8},
        {"text entries that compress", 120, 0.5, 0.0},
    };
    QString sources[std::size(contents)];
    qint64 newSizes[std::size(contents)];
    for (size_t i = 0; i < std::size(contents); ++i) {
        sources[i] = sandboxRoot() + QStringLiteral("/source-%1.zip").arg(i);
        makePackage(sources[i], contents[i], static_cast<int>(i) + 1);
        ASSERT_FALSE(HasFailure());
        // The new package's size, from an update where nothing stands in its way.
        const QString trial = put(sandboxRoot() + QStringLiteral("/trial"), sources[i]);
        ASSERT_EQ(reportOf(trial, document), "updated");
        newSizes[i] = QFileInfo(trial).size();
        ASSERT_GT(newSizes[i], 2 * 160 * 1024);
    }
    const QString disk = sandboxRoot() + QStringLiteral("/disk");
    const QString image = sandboxRoot() + QStringLiteral("/ext4.img");
    std::vector<Scenario> scenarios;

    // Full file systems. What is left free after the package, as a share of the new
    // package's size and bytes short of it.
    struct FileSystem
    {
        const char* what;
        bool ext4;
    };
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
    const auto fullDisk = [&](bool ext4, size_t content, const Squeeze& squeeze) {
        return [&, ext4, content, squeeze](Obstacle& o) {
            QStringList arguments{QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                  QStringLiteral("size=16m,nr_inodes=4096"), QStringLiteral("tmpfs")};
            if (ext4) {
                QFile imageFile(image);
                ASSERT_TRUE(imageFile.open(QIODevice::WriteOnly) && imageFile.resize(32 * 1024 * 1024));
                imageFile.close();
                QByteArray errors;
                if (runProgram(QStringLiteral("mkfs.ext4"),
                               {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("0"),
                                QStringLiteral("-b"), QStringLiteral("4096"), QStringLiteral("-N"),
                                QStringLiteral("4096"), image},
                               nullptr, &errors)
                    != 0) {
                    o.skipped = QStringLiteral("needs mkfs.ext4 (e2fsprogs): ") + QString::fromLocal8Bit(errors);
                    return;
                }
                arguments = QStringList{QStringLiteral("-o"), QStringLiteral("loop"), image};
            }
            ASSERT_TRUE(QDir().mkpath(disk));
            if (!mountFor(o, arguments << disk, true))
                return;
            o.source = sources[content];
            o.package = put(disk + QStringLiteral("/packages"), o.source);
            o.subject = disk + QStringLiteral("/packages");
            const qint64 wanted =
                static_cast<qint64>(squeeze.newShare * static_cast<double>(newSizes[content])) - squeeze.short_;
            const QString filler = disk + QStringLiteral("/filler");
            const qint64 left = fillFileSystem(filler, squeeze.inodes, wanted);
            // Bookkeeping may make it a little more or less than asked, never enough to matter.
            const qint64 slack = squeeze.inodes ? 0 : ext4 ? 64 * 1024 : 4096;
            ASSERT_GE(left, wanted - slack) << "asked to leave " << wanted;
            ASSERT_LE(left, wanted + slack) << "asked to leave " << wanted;
            o.lift = [filler] { QDir(filler).removeRecursively(); };
        };
    };
    for (const FileSystem& fileSystem : {FileSystem{"tmpfs", false}, FileSystem{"ext4 on a loop device", true}}) {
        for (size_t c = 0; c < std::size(contents); ++c) {
            for (const Squeeze& squeeze : squeezes)
                scenarios.push_back({std::string(fileSystem.what) + ", " + contents[c].what + ": " + squeeze.what,
                                     "disk_full", fullDisk(fileSystem.ext4, c, squeeze)});
        }
    }
    // On tmpfs every file takes whole pages: two pages short of the new package's.
    const qint64 newPages = (newSizes[0] + 4095) / 4096;
    scenarios.push_back({"tmpfs: room for all of the new package's pages but two", "disk_full",
                         fullDisk(false, 0, Squeeze{"", false, 1.0, newSizes[0] - (newPages - 2) * 4096})});

    // File systems, mounts and files that cannot be changed.
    const QString folder = sandboxRoot() + QStringLiteral("/packages");
    scenarios.push_back(
        {"a read-only file system", "read_only", [&](Obstacle& o) {
             ASSERT_TRUE(QDir().mkpath(disk));
             ScopedMount* mount =
                 mountFor(o, {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs"), disk}, true);
             if (!mount)
                 return;
             o.source = sources[0];
             o.package = put(disk + QStringLiteral("/packages"), o.source);
             o.subject = disk + QStringLiteral("/packages");
             ASSERT_TRUE(mount->remount(QStringLiteral("ro"))) << qPrintable(mount->errors());
             o.lift = [mount] { mount->remount(QStringLiteral("rw")); };
         }});
    scenarios.push_back({"the folder seen through a read-only bind mount", "read_only", [&](Obstacle& o) {
                             o.source = sources[0];
                             o.packageAfter = put(folder, o.source);
                             const QString view = sandboxRoot() + QStringLiteral("/read-only");
                             ASSERT_TRUE(QDir().mkpath(view));
                             ScopedMount* mount = mountFor(o, {QStringLiteral("--bind"), folder, view});
                             if (!mount)
                                 return;
                             ASSERT_TRUE(mount->remount(QStringLiteral("ro,bind"))) << qPrintable(mount->errors());
                             o.package = view + QStringLiteral("/package.zip");
                             o.subject = view;
                         }});
    scenarios.push_back({"the package file a read-only mount of its own", "read_only", [&](Obstacle& o) {
                             o.source = sources[0];
                             o.package = put(folder, o.source);
                             o.subject = folder;
                             block(o, o.package, RemovalBlock::MountOnly);
                         }});
    scenarios.push_back({"an immutable folder, the package in it writable", "read_only", [&](Obstacle& o) {
                             o.source = sources[0];
                             o.package = put(folder, o.source);
                             o.subject = folder;
                             block(o, folder, RemovalBlock::ImmutableOnly);
                         }});
    scenarios.push_back({"an immutable package, its folder writable", "read_only", [&](Obstacle& o) {
                             o.source = sources[0];
                             o.package = put(folder, o.source);
                             o.subject = o.package;
                             block(o, o.package, RemovalBlock::ImmutableOnly);
                         }});

    // Another user: each is "permission denied", never "missing", and names what it
    // concerns; its own folder without its write bit is read-only.
    struct Access
    {
        const char* what;
        mode_t folderMode;
        mode_t packageMode;
        mode_t documentMode;
        int subject; // 0 the package, 1 its folder, 2 the document
        bool itsOwn; // the folder belongs to the user
        const char* code;
    };
    const Access accesses[] = {
        {"another user: a folder it may not enter", 0700, 0666, 0644, 0, false, "permission_denied"},
        {"another user: a package it may not read", 0777, 0600, 0644, 0, false, "permission_denied"},
        {"another user: a folder it may not write", 0755, 0666, 0644, 1, false, "permission_denied"},
        {"another user: a document it may not read", 0777, 0666, 0600, 2, false, "permission_denied"},
        {"another user: its own folder without its write bit", 0555, 0666, 0644, 1, true, "read_only"},
    };
    for (const Access& a : accesses) {
        scenarios.push_back({a.what, a.code, [&, a](Obstacle& o) {
                                 o.prefix = asNobody(document, &o.skipped);
                                 if (o.prefix.isEmpty())
                                     return;
                                 o.source = sources[0];
                                 o.package = put(folder, o.source);
                                 ASSERT_EQ(::chmod(QFile::encodeName(o.package).constData(), a.packageMode), 0);
                                 ASSERT_EQ(::chmod(QFile::encodeName(document).constData(), a.documentMode), 0);
                                 ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), a.folderMode), 0);
                                 if (a.itsOwn) {
                                     ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
                                 }
                                 o.subject = a.subject == 0 ? o.package : a.subject == 1 ? folder : document;
                                 o.lift = [&] { ::chmod(QFile::encodeName(document).constData(), 0644); };
                             }});
    }

    // A file size limit that the new package outgrows by half, by its very last byte,
    // and at its first write; under SIGXFSZ's default the write past the limit must
    // fail rather than the signal end the process.
    const struct
    {
        const char* what;
        qint64 limit;
        bool signal;
    } fileSizes[] = {
        {"a file size limit of half the new package", newSizes[0] / 2, false},
        {"a file size limit of all the new package but its last byte", newSizes[0] - 1, false},
        {"a file size limit short of the first write", 4096, false},
        {"a file size limit of half the new package, SIGXFSZ at its default", newSizes[0] / 2, true},
        {"a file size limit short of the first write, SIGXFSZ at its default", 64 * 1024, true},
    };
    for (const auto& f : fileSizes) {
        scenarios.push_back({f.what, "file_size_limit", [&, f](Obstacle& o) {
                                 o.source = sources[0];
                                 o.package = put(folder, o.source);
                                 o.subject = folder;
                                 o.limits.fileSize = f.limit;
                                 o.limits.fileSizeSignal = f.signal;
                             }});
    }

    QStringList skipped;
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        Obstacle o;
        scenario.setUp(o);
        ASSERT_FALSE(HasFatalFailure());
        if (!o.skipped.isEmpty()) {
            skipped << QString::fromStdString(scenario.what) + QStringLiteral(": ") + o.skipped;
            release(o.held);
            release(o.ground);
            continue;
        }
        const Picture before = pictureOf(o.package);
        // SIGXFSZ is the library's caller's to deal with, as the command line does.
        ChildLimits libraryLimits = o.limits;
        libraryLimits.fileSizeSignal = false;
        const ChildReport library = childReport(o.prefix, o.package, document, libraryLimits);
        EXPECT_EQ(library.exitCode, 1) << library.report;
        EXPECT_EQ(library.report, said(scenario.code, o.subject));
        expectUnchanged(o.package, before);
        expectTheCommandRefuses(o, document, scenario.code);
        expectUnchanged(o.package, before);

        if (o.lift)
            o.lift();
        release(o.held);
        const QString after = o.packageAfter.isEmpty() ? o.package : o.packageAfter;
        EXPECT_EQ(reportOf(after, document), "updated") << "once the obstacle is gone";
        EXPECT_EQ(verdict(after, o.source, document), QStringLiteral("new"));
        EXPECT_EQ(entryNames(QFileInfo(after).path()), QStringList{QStringLiteral("package.zip")});
        release(o.ground);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << qPrintable(skipped.join(QLatin1Char('\n')));
}

// A file size limit of the new package's very size is enough.
TEST_F(UpdateFault, AFileSizeLimitOfTheNewPackagesSizeIsEnough)
{
    const Scene at = makeScene(40, 2.0);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(restore(at));
    ASSERT_EQ(reportOf(at.package, at.document), "updated");
    ChildLimits limits;
    limits.fileSize = QFileInfo(at.package).size();
    ASSERT_TRUE(restore(at));
    const ChildReport run = childReport({}, at.package, at.document, limits);
    EXPECT_EQ(run.exitCode, 0) << run.report;
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
    EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
}

// A file system that counts no blocks (ramfs, whose free room always reads 0) is never
// called full: the update there succeeds, and its failures name their own cause.
TEST_F(UpdateFault, AFileSystemThatCountsNoBlocksIsNeverCalledFull)
{
    ORLABRIX_REQUIRE_MOUNTS();
    ORLABRIX_REQUIRE_PRELOAD();
    const QString source = sandboxRoot() + QStringLiteral("/source.zip");
    makePackage(source, 30, 1.0);
    ASSERT_FALSE(HasFailure());
    const QString document = newDocument();
    const QString disk = sandboxRoot() + QStringLiteral("/disk");
    const QString folder = disk + QStringLiteral("/packages");
    const QString package = folder + QStringLiteral("/package.zip");
    ASSERT_TRUE(QDir().mkpath(disk));
    ScopedMount mount({QStringLiteral("-t"), QStringLiteral("ramfs"), QStringLiteral("ramfs"), disk});
    ASSERT_TRUE(mount.mounted()) << qPrintable(mount.errors());
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(fileSystemUse(disk).freeBytes, 0) << "not a file system that counts no blocks";
    ASSERT_TRUE(QFile::copy(source, package));
    EXPECT_EQ(reportOf(package, document), "updated");
    EXPECT_EQ(verdict(package, source, document), QStringLiteral("new"));

    ASSERT_TRUE(QFile::remove(package) && QFile::copy(source, package));
    const Picture before = pictureOf(package);
    ChildLimits limited;
    limited.fileSize = QFileInfo(package).size() / 2;
    const ChildReport overLimit = childReport({}, package, document, limited);
    EXPECT_EQ(overLimit.report, said("file_size_limit", folder));
    expectUnchanged(package, before);
    ChildLimits failing;
    failing.environment = QStringList{QStringLiteral("LD_PRELOAD=" ORLABRIX_FAULT_SHIM_PATH),
                                      QStringLiteral("ORLABRIX_FAULT=write-beside"),
                                      QStringLiteral("ORLABRIX_FAULT_FOLDER=") + canonical(folder),
                                      QStringLiteral("ORLABRIX_FAULT_TARGET=") + canonical(package)};
    const ChildReport unwritable = childReport({}, package, document, failing);
    EXPECT_EQ(unwritable.report, said("other", folder));
    expectUnchanged(package, before);
}

// Linux takes a file size limit beyond the largest file offset (2^63 and up, short of
// none) as a negative one, which no write stays within: it is named as the limit.
TEST_F(UpdateFault, AFileSizeLimitBeyondEveryOffsetIsNamed)
{
    const Scene at = makeScene(20, 0.2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(restore(at));
    struct rlimit limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY)
        GTEST_SKIP() << "the hard file size limit is set";
    const Picture before = pictureOf(at.package);
    // In this process: a child's output file could not be written either. The write
    // fails with EFBIG rather than SIGXFSZ ending the process.
    const struct rlimit beyond = {rlim_t(1) << 63, limit.rlim_max};
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &beyond), 0);
    const std::string report = reportOf(at.package, at.document);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_EQ(report, said("file_size_limit", at.folder));
    expectUnchanged(at.package, before);
}

namespace {

// A folder below the sandbox whose path is length characters long.
QString folderOfLength(int length)
{
    QString folder = sandboxRoot();
    const QString component = QStringLiteral("/") + QString(200, QLatin1Char('d'));
    while (folder.size() + component.size() + 2 <= length)
        folder += component;
    folder += QLatin1Char('/') + QString(length - folder.size() - 1, QLatin1Char('e'));
    return folder;
}

// The bytes of the file name in folder, by a descriptor of the folder, so that a path
// longer than the system takes still reaches it; empty when they cannot be read.
QByteArray readIn(const QString& folder, const char* name)
{
    QByteArray bytes;
    const int at = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = at < 0 ? -1 : ::openat(at, name, O_RDONLY | O_CLOEXEC);
    char buffer[65536];
    for (ssize_t got = 1; fd >= 0 && got > 0;) {
        got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            bytes.append(buffer, static_cast<int>(got));
    }
    if (fd >= 0)
        ::close(fd);
    if (at >= 0)
        ::close(at);
    return bytes;
}

bool writeIn(const QString& folder, const char* name, const QByteArray& bytes)
{
    const int at = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = at < 0 ? -1 : ::openat(at, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    if (fd >= 0)
        ::close(fd);
    if (at >= 0)
        ::close(at);
    return written;
}

// Removes the file name in folder however the test ends: the sandbox's removal goes
// by paths, which the system does not take beyond its limit.
class RemovedIn
{
public:
    RemovedIn(const QString& folder, const char* name) : m_folder(folder), m_name(name) {}
    ~RemovedIn()
    {
        const int at = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (at >= 0) {
            ::unlinkat(at, m_name, 0);
            ::close(at);
        }
    }
    RemovedIn(const RemovedIn&) = delete;
    RemovedIn& operator=(const RemovedIn&) = delete;

private:
    QString m_folder;
    const char* m_name;
};

} // namespace

// A package whose path is longer than the system takes (4,097 characters, in a folder
// whose own path it still takes) cannot be updated, and the path is named. One of
// 4,085 characters is updated: nothing the update makes beside it has a longer path,
// since the new package is made by its name in the package's folder.
TEST_F(UpdateFault, PathTooLongIsNamed)
{
    const QString document = newDocument();
    const QString source = sandboxRoot() + QStringLiteral("/source.zip");
    writeZip(source, {{QStringLiteral("CustomData/FamilyParameters.xml"), "<old/>"},
                      {QStringLiteral("Model/part.txt"), "part"}});
    const QByteArray before = readFile(source);
    {
        SCOPED_TRACE("4097 characters");
        const QString folder = folderOfLength(4085);
        const QString package = folder + QStringLiteral("/package.zip");
        ASSERT_EQ(package.size(), 4097);
        ASSERT_TRUE(QDir().mkpath(folder));
        const RemovedIn removed(folder, "package.zip");
        ASSERT_TRUE(writeIn(folder, "package.zip", before));
        EXPECT_EQ(reportOf(package, document), said("path_too_long", package));
        EXPECT_EQ(readIn(folder, "package.zip"), before);
        EXPECT_EQ(entryNames(folder), QStringList{QStringLiteral("package.zip")});
    }
    {
        SCOPED_TRACE("4085 characters");
        const QString folder = folderOfLength(4073);
        const QString package = folder + QStringLiteral("/package.zip");
        ASSERT_EQ(package.size(), 4085);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(source, package));
        EXPECT_EQ(reportOf(package, document), "updated");
        EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(package)), readFile(document).toStdString());
        EXPECT_EQ(entryNames(folder), QStringList{QStringLiteral("package.zip")});
    }
}

// The document is read to its end (a file of /proc says it is empty); a FIFO or a
// device is refused without waiting on it, and so is a document over the reading
// operations' limit, which they would refuse to read back.
TEST_F(UpdateFault, TheDocumentIsReadWholeAndOnlyWhenTheReadersWouldTakeIt)
{
    const Scene at = makeScene(20, 0.2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(restore(at));
    const QString fifo = sandboxRoot() + QStringLiteral("/documents/fifo.xml");
    ASSERT_EQ(runProgram(QStringLiteral("mkfifo"), {fifo}), 0);
    const QString huge = sandboxRoot() + QStringLiteral("/documents/huge.xml");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(256) * 1024 * 1024 + 1));
    }
    struct Case
    {
        const char* what;
        QString document;
        const char* code;
    };
    const Case cases[] = {
        {"a FIFO", fifo, "document_not_regular_file"},
        {"a character device", QStringLiteral("/dev/zero"), "document_not_regular_file"},
        {"one byte over 256 MiB", huge, "document_too_large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture before = pictureOf(at.package);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(reportOf(at.package, c.document), said(c.code, c.document));
        EXPECT_LT(timer.elapsed(), 30000) << "waited on the document";
        expectUnchanged(at.package, before);
    }

    const QString proc = QStringLiteral("/proc/version");
    ASSERT_EQ(QFileInfo(proc).size(), 0) << "this system gives /proc files a size";
    EXPECT_EQ(reportOf(at.package, proc), "updated");
    const QByteArray version = readFile(proc);
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(at.package)), version.toStdString());
}

// The command checks the document and puts it in from one reading: an editor that
// saves another text over it (by a rename, or in place) once it has been read changes
// nothing of what goes in, which is the well-formed document that was checked. And a
// document that is not well-formed is refused by the library's check, with where and
// why, while without the check the library puts it in.
TEST_F(UpdateFault, TheDocumentCheckedIsTheDocumentPutIn)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const Scene at = makeScene(20, 0.2);
    ASSERT_FALSE(HasFailure());
    const QByteArray checked = readFile(at.document);
    const QByteArray broken = "this is <not XML at all\n";
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "saved in place" : "saved by a rename");
        ASSERT_TRUE(restore(at));
        writeFile(at.document, checked);
        {
            PausedChild child({QStringLiteral(ORLABRIX_CLI_PATH), QStringLiteral("update-family"), at.package,
                               at.document},
                              at.document, "pause-close", 1);
            ASSERT_TRUE(child.stopped()) << child.output().constData();
            if (inPlace) {
                writeFile(at.document, broken);
            } else {
                const QString saved = at.document + QStringLiteral(".saved");
                writeFile(saved, broken);
                ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(at.document).constData()),
                          0);
            }
            child.resume();
            EXPECT_EQ(child.wait(), 0) << child.output().constData();
        }
        EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(at.package)), checked.toStdString());
    }

    ASSERT_TRUE(restore(at));
    writeFile(at.document, broken);
    const Picture before = pictureOf(at.package);
    KraZipUtils::UpdateOptions options;
    options.requireWellFormedDocument = true;
    KraZipUtils::UpdateReport report;
    EXPECT_FALSE(KraZipUtils::UpdateFamilyParameterXml(wide(at.package), wide(at.document), options, report));
    EXPECT_STREQ(KraZipUtils::UpdateFailureCode(report.failure), "document_not_well_formed");
    EXPECT_EQ(qt(report.subject), at.document);
    EXPECT_TRUE(qt(report.detail).startsWith(QLatin1String("line 1, column "))) << qPrintable(qt(report.detail));
    expectUnchanged(at.package, before);
    options.requireWellFormedDocument = false;
    EXPECT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(at.package), wide(at.document), options, report));
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(at.package)), broken.toStdString());
}

namespace {

enum class Change
{
    Rename,
    Append,
    Overwrite,
    PatchKeepingTimes
};

// What another writer does to the package: a rename of another package over it, an
// entry appended in place (Python's zipfile, mode "a"), the same bytes written over it
// in place, bytes in the middle changed in place and its times then put back (as
// "touch -r" does), so that only its change time tells. What it leaves there.
QByteArray change(Change kind, const QString& package, const QString& other)
{
    if (kind == Change::Rename) {
        const QString staged = package + QStringLiteral(".other");
        QFile::remove(staged);
        if (!QFile::copy(other, staged)
            || ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(package).constData()) != 0)
            ADD_FAILURE() << "could not replace the package";
    } else if (kind == Change::Append) {
        if (zipWithPython(package, QStringLiteral("    z.writestr('appended.txt', b'the other writer')\n"), "a") != 0)
            ADD_FAILURE() << "could not append to the package";
    } else if (kind == Change::Overwrite) {
        QFile file(package);
        const QByteArray bytes = readFile(package);
        if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "could not write over the package";
    } else {
        struct stat before;
        QByteArray bytes = readFile(package);
        const QByteArray name = QFile::encodeName(package);
        if (::stat(name.constData(), &before) != 0 || bytes.size() < 64) {
            ADD_FAILURE() << "could not look at the package";
            return readFile(package);
        }
        for (auto i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i)
            bytes[i] = static_cast<char>(~bytes[i]);
        QFile file(package);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size() || !file.flush()
            || ::utimensat(AT_FDCWD, name.constData(), times, 0) != 0)
            ADD_FAILURE() << "could not patch the package in place";
    }
    return readFile(package);
}

} // namespace

// Another writer changes the package while the new one has its flush, as an exchange
// that the file system refuses falls back to a plain move, or at the very move into
// place (after the last look at the package): its change is kept and the update says
// so. A change that keeps the size and times shows by the change time alone, which the
// exchange itself moves: it is caught up to the last look.
TEST_F(UpdateFault, PackageChangedAtTheLastMomentIsKept)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const auto [at, flush] = flushScene();
    ASSERT_GE(flush, 1) << "the new package's flush was not found";
    const QString other = sandboxRoot() + QStringLiteral("/other.zip");
    makePackage(other, 30, 0.5, 7);
    ASSERT_FALSE(HasFailure());
    const std::pair<Change, const char*> changes[] = {
        {Change::Rename, "replaced by a rename"},
        {Change::Append, "an entry appended in place"},
        {Change::Overwrite, "written over in place with the same bytes"},
        {Change::PatchKeepingTimes, "patched in place, its times put back"},
    };
    struct Stop
    {
        const char* what;
        const char* kind;
        int after;
        bool noExchange;
        bool beforeTheLastLook;
    };
    const Stop stops[] = {
        {"at the flush", "pause-flush", flush, false, true},
        {"at the move", "pause-rename", 1, false, false},
        {"at the flush, on a file system that cannot exchange", "pause-flush", flush, true, true},
        {"as a refused exchange falls back", "pause-exchange", 1, true, true},
        {"just after the exchange", "pause-exchanged", 1, false, false},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        for (const auto& [kind, what] : changes) {
            if (kind == Change::PatchKeepingTimes && !stop.beforeTheLastLook)
                continue;
            // Just after the exchange the file at the path is the new version: a change
            // made in place into it is one made after the update, not one it could lose.
            if (std::strcmp(stop.kind, "pause-exchanged") == 0 && kind != Change::Rename)
                continue;
            SCOPED_TRACE(what);
            ASSERT_TRUE(restore(at));
            QByteArray left;
            ChildReport run;
            {
                PausedChild child(reportCommand(at.package, at.document), at.package, stop.kind, stop.after,
                                  stop.noExchange);
                ASSERT_TRUE(child.stopped()) << child.output().constData();
                left = change(kind, at.package, other);
                child.resume();
                run.exitCode = child.wait();
                run.report = child.output().trimmed().toStdString();
            }
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.report, said("package_changed", canonical(at.package)));
            EXPECT_TRUE(readFile(at.package) == left) << "the other writer's package was not kept";
            EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
        }
    }
}

// Only the new package's flush fails, once it is written whole, and no other: false,
// the package as it was, nothing left.
TEST_F(UpdateFault, TheLastFlushFailingAloneLeavesThePackage)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const auto [at, flush] = flushScene();
    ASSERT_GE(flush, 1) << "the new package's flush was not found";
    const QString log = sandboxRoot() + QStringLiteral("/faults.log");
    ChildLimits limits;
    limits.environment = QStringList{
        QStringLiteral("LD_PRELOAD=" ORLABRIX_FAULT_SHIM_PATH),
        QStringLiteral("ORLABRIX_FAULT=fsync-nth"),
        QStringLiteral("ORLABRIX_FAULT_AFTER=%1").arg(flush),
        QStringLiteral("ORLABRIX_FAULT_LOG=") + log,
    };
    const Picture before = pictureOf(at.package);
    const ChildReport run = childReport({}, at.package, at.document, limits);
    EXPECT_EQ(readFile(log), QByteArray("fsync\n")) << "not exactly one flush failed";
    EXPECT_EQ(run.exitCode, 1) << run.report;
    // EIO names no cause of its own; the folder is where the disk failed.
    EXPECT_EQ(run.report, said("other", canonical(at.folder)));
    expectUnchanged(at.package, before);
}

// With a umask of 000, nothing that an update makes beside a 0600 package (or a 0644
// one) can be read by others: not while the new package is written, not at its flush,
// not after the process is killed there. The new package takes the old one's mode.
TEST_F(UpdateFault, NothingAnUpdateMakesIsOpenToOthers)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const auto [at, last] = flushScene();
    ASSERT_GE(last, 1) << "the new package's flush was not found";
    const struct
    {
        const char* what;
        const char* kind;
        int after;
    } stops[] = {
        {"while it is written", "pause-write", 1},
        {"at its flush", "pause-flush", last},
    };
    const mode_t umaskBefore = ::umask(0);
    for (const mode_t mode : {mode_t(0600), mode_t(0644)}) {
        for (const auto& stop : stops) {
            for (const bool killed : {false, true}) {
                SCOPED_TRACE(QStringLiteral("mode %1, %2%3")
                                 .arg(mode, 0, 8)
                                 .arg(QLatin1String(stop.what))
                                 .arg(killed ? QStringLiteral(", killed") : QString())
                                 .toStdString());
                ASSERT_TRUE(restore(at));
                ASSERT_EQ(::chmod(QFile::encodeName(at.package).constData(), mode), 0);
                PausedChild child(reportCommand(at.package, at.document), at.package, stop.kind, stop.after);
                ASSERT_TRUE(child.stopped()) << child.output().constData();
                EXPECT_GT(entryNames(at.folder).size(), 1) << "nothing made beside the package";
                // At its flush the new package has taken the old one's mode already.
                const std::string allowed = QLatin1String(stop.kind) == QLatin1String("pause-flush") && (mode & 0044)
                                                ? openToOthers(at.folder, at.package)
                                                      .filter(QStringLiteral("/.orlabrix-"))
                                                      .join(QLatin1Char('\n'))
                                                      .toStdString()
                                                : std::string();
                EXPECT_EQ(openToOthers(at.folder, at.package).join(QLatin1Char('\n')).toStdString(), allowed);
                if (killed) {
                    EXPECT_TRUE(child.kill());
                    child.wait();
                    EXPECT_EQ(openToOthers(at.folder, at.package).join(QLatin1Char('\n')).toStdString(), allowed)
                        << "after the kill";
                } else {
                    child.resume();
                    EXPECT_EQ(child.wait(), 0) << child.output().constData();
                    EXPECT_EQ(permissionsOf(at.package), QString::number(mode, 8));
                    EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
                }
            }
        }
    }
    ::umask(umaskBefore);
}

// A umask that takes the owner's own bits (0277 and up) still leaves the new package's
// file, while it is written, open to its owner for reading and writing and to no one
// else; the update goes through, and the new package takes the old one's mode.
TEST_F(UpdateFault, AUmaskThatTakesTheOwnersBitsLeavesTheNewPackageTheOwners)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const Scene at = makeScene(40, 1.0);
    ASSERT_FALSE(HasFailure());
    const mode_t umaskBefore = ::umask(0);
    for (const mode_t mask : {mode_t(0277), mode_t(0477), mode_t(0777)}) {
        SCOPED_TRACE(QStringLiteral("umask %1").arg(mask, 4, 8, QLatin1Char('0')).toStdString());
        ASSERT_TRUE(restore(at));
        const QString modeBefore = permissionsOf(at.package);
        ::umask(mask);
        PausedChild child(reportCommand(at.package, at.document), at.package, "pause-write", 1);
        ::umask(0);
        ASSERT_TRUE(child.stopped()) << child.output().constData();
        const QStringList names =
            entryNames(at.folder).filter(QRegularExpression(QStringLiteral("^\\.orlabrix-.*\\.partial$")));
        ASSERT_EQ(names.size(), 1) << qPrintable(entryNames(at.folder).join(QLatin1Char(' ')));
        EXPECT_EQ(permissionsOf(at.folder + QLatin1Char('/') + names.first()).toStdString(), "600");
        child.resume();
        EXPECT_EQ(child.wait(), 0) << child.output().constData();
        EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
        EXPECT_EQ(permissionsOf(at.package), modeBefore);
        EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
    }
    ::umask(umaskBefore);
}

// A second update of one package waits while the first is under way (stopped at its
// last flush), then runs on what the first left.
TEST_F(UpdateFault, UpdatesOfOnePackageRunOneAfterTheOther)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const auto [at, last] = flushScene();
    ASSERT_GE(last, 1) << "the new package's flush was not found";
    const QString second = sandboxRoot() + QStringLiteral("/documents/second.xml");
    writeFile(second, "<family><category GUID=\"{second}\"/></family>\n");
    const QString output = sandboxRoot() + QStringLiteral("/second-output.txt");

    PausedChild first(reportCommand(at.package, at.document), at.package, "pause-flush", last);
    ASSERT_TRUE(first.stopped()) << first.output().constData();
    ChildProcess next;
    ASSERT_TRUE(next.start(QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD),
                           {QStringLiteral("update-report"), at.package, second}, output));
    QThread::msleep(1500);
    EXPECT_FALSE(next.hasEnded()) << "did not wait: " << readFile(output).constData();
    first.resume();
    EXPECT_EQ(first.wait(), 0) << first.output().constData();
    EXPECT_EQ(next.wait(), 0) << readFile(output).constData();
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(at.package)), readFile(second).toStdString());
    EXPECT_EQ(verdict(at.package, at.source, second), QStringLiteral("new"));
    EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
}

// Where the file system cannot exchange two files, the update moves the new package
// over the old one after its last look, and succeeds.
TEST_F(UpdateFault, WithoutExchangeTheUpdateStillSucceeds)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const auto [at, last] = flushScene();
    ASSERT_GE(last, 1) << "the new package's flush was not found";
    ChildLimits limits;
    limits.environment = QStringList{
        QStringLiteral("LD_PRELOAD=" ORLABRIX_FAULT_SHIM_PATH),
        QStringLiteral("ORLABRIX_FAULT_NO_EXCHANGE=1"),
    };
    const ChildReport run = childReport({}, at.package, at.document, limits);
    EXPECT_EQ(run.exitCode, 0) << run.report;
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
    EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
}

namespace {

bool isPartial(const QString& name)
{
    return name.startsWith(QLatin1String(".orlabrix-")) && name.endsWith(QLatin1String(".partial"));
}

// The new package's files below folder, as paths relative to it (links marked "@").
QStringList partialsBelow(const QString& folder)
{
    QStringList partials;
    for (const QString& path : treeOf(folder)) {
        QString name = path;
        if (name.endsWith(QLatin1Char('@')))
            name.chop(1);
        if (isPartial(QFileInfo(name).fileName()))
            partials << path;
    }
    return partials;
}

enum class Redirect
{
    PartialToLink,
    PartialToFile,
    FolderToLink
};

} // namespace

// Another user who may rename things in the package's folder, while the update is
// stopped as it writes the new package, at its flush or at its move: puts a link to a
// file elsewhere or a file of its own under the new package's name, or moves the whole
// folder away and puts a link to another folder in its place. The update writes
// nothing through the link and, before its move, nothing of the other user's into
// place: it fails, the package is byte for byte as it was wherever its folder now is,
// the other user's link and files are as that user left them, and no new package of
// the update's own is left anywhere.
TEST_F(UpdateFault, ARenameInThePackagesFolderCannotRedirectTheUpdate)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const auto [at, flush] = flushScene();
    ASSERT_GE(flush, 1) << "the new package's flush was not found";
    const QString victim = sandboxRoot() + QStringLiteral("/elsewhere/victim.txt");
    const QString bait = sandboxRoot() + QStringLiteral("/elsewhere/packages");
    const QString moved = sandboxRoot() + QStringLiteral("/moved");
    const QByteArray victimBytes = "the other user's file, which the update must not write\n";
    const QByteArray othersBytes = "a file that the other user put under the new package's name\n";
    // Before the move the update finds the new package's file gone from its name (the
    // folder named), or the package's path naming another folder (the package named);
    // after the move, the one or the other, and undoes it.
    struct Stop
    {
        const char* what;
        const char* kind;
        int after;
        bool noExchange;
        bool beforeTheMove;
    };
    const Stop stops[] = {
        {"while it writes the new package", "pause-write", 1, false, true},
        {"at the new package's flush", "pause-flush", flush, false, true},
        {"at the new package's flush, on a file system that cannot exchange", "pause-flush", flush, true, true},
        {"at the move", "pause-rename", 1, false, false},
        {"at the move, on a file system that cannot exchange", "pause-rename", 1, true, false},
    };
    const QString folderNamed = canonical(at.folder);
    const QString packageNamed = canonical(at.folder) + QStringLiteral("/package.zip");
    const struct
    {
        const char* what;
        Redirect redirect;
    } redirects[] = {
        {"the new package's file replaced by a link to a file elsewhere", Redirect::PartialToLink},
        {"the new package's file replaced by another file", Redirect::PartialToFile},
        {"the folder moved away, a link to another folder in its place", Redirect::FolderToLink},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        for (const auto& r : redirects) {
            SCOPED_TRACE(r.what);
            QDir(moved).removeRecursively();
            QFile::remove(at.folder);
            QDir(QFileInfo(victim).path()).removeRecursively();
            writeFile(victim, victimBytes);
            ASSERT_TRUE(QDir().mkpath(bait));
            ASSERT_TRUE(QFile::copy(at.source, bait + QStringLiteral("/package.zip")));
            ASSERT_TRUE(restore(at));
            const Picture before = pictureOf(at.package);
            const QStringList baitBefore = treeOf(bait);
            QString packageNow = at.package;
            QString partial; // the other user's file under the new package's name
            ChildReport run;
            {
                PausedChild child(reportCommand(at.package, at.document), at.package, stop.kind, stop.after,
                                  stop.noExchange);
                ASSERT_TRUE(child.stopped()) << child.output().constData();
                const QStringList made =
                    entryNames(at.folder).filter(QRegularExpression(QStringLiteral("^\\.orlabrix-")));
                ASSERT_EQ(made.size(), 1) << qPrintable(entryNames(at.folder).join(QLatin1Char(' ')));
                ASSERT_TRUE(isPartial(made.first())) << qPrintable(made.first());
                partial = at.folder + QLatin1Char('/') + made.first();
                switch (r.redirect) {
                case Redirect::PartialToLink:
                    ASSERT_EQ(::unlink(QFile::encodeName(partial).constData()), 0);
                    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(partial).constData()),
                              0);
                    break;
                case Redirect::PartialToFile:
                    ASSERT_EQ(::unlink(QFile::encodeName(partial).constData()), 0);
                    writeFile(partial, othersBytes);
                    break;
                case Redirect::FolderToLink:
                    ASSERT_EQ(::rename(QFile::encodeName(at.folder).constData(), QFile::encodeName(moved).constData()),
                              0);
                    ASSERT_EQ(::symlink(QFile::encodeName(bait).constData(), QFile::encodeName(at.folder).constData()),
                              0);
                    packageNow = moved + QStringLiteral("/package.zip");
                    partial.clear();
                    break;
                }
                child.resume();
                run.exitCode = child.wait();
                run.report = child.output().trimmed().toStdString();
            }
            EXPECT_EQ(run.exitCode, 1) << run.report;
            EXPECT_EQ(run.report,
                      said("package_changed",
                           stop.beforeTheMove && r.redirect != Redirect::FolderToLink ? folderNamed : packageNamed));
            EXPECT_TRUE(readFile(victim) == victimBytes) << "written through the link";
            EXPECT_EQ(treeOf(bait), baitBefore) << "something made in the folder that the link names";
            EXPECT_TRUE(readFile(bait + QStringLiteral("/package.zip")) == readFile(at.source));
            // Once the move is made, what the other user put under the new package's
            // name stands at the package's, as a rename of theirs over the package
            // would, and the update only says so: without an exchange it cannot be
            // undone, and after one it cannot be told from a rename over the package
            // made just after, which must stand.
            const bool theirsStands = !stop.beforeTheMove && (stop.noExchange || r.redirect != Redirect::FolderToLink);
            if (theirsStands && r.redirect == Redirect::PartialToFile) {
                EXPECT_TRUE(readFile(packageNow) == othersBytes) << "the other user's file does not stand";
            } else if (!theirsStands) {
                EXPECT_EQ(readFile(packageNow).size(), before.bytes.size()) << "the package's size changed";
                EXPECT_TRUE(readFile(packageNow) == before.bytes) << "the package's bytes changed";
                if (r.redirect == Redirect::PartialToLink) {
                    EXPECT_EQ(QFileInfo(partial).symLinkTarget(), victim) << "the other user's link was not kept";
                } else if (r.redirect == Redirect::PartialToFile) {
                    EXPECT_TRUE(readFile(partial) == othersBytes) << "the other user's file was not kept";
                }
            }
            const QStringList others =
                partial.isEmpty() || theirsStands
                    ? QStringList()
                    : QStringList{QDir(sandboxRoot()).relativeFilePath(partial)
                                  + (r.redirect == Redirect::PartialToLink ? QStringLiteral("@") : QString())};
            EXPECT_EQ(partialsBelow(sandboxRoot()), others) << "a new package of the update's own was left";
            EXPECT_EQ(entryNames(QFileInfo(packageNow).path())
                          .filter(QRegularExpression(QStringLiteral("^(?!\\.orlabrix-)"))),
                      QStringList{QStringLiteral("package.zip")});
            if (r.redirect == Redirect::FolderToLink)
                ASSERT_TRUE(QFile::remove(at.folder));
            else
                QFile::remove(partial);
        }
    }
}

namespace {

// Everything below the sandbox (HOME, the XDG folders and TMPDIR lie there), but the
// files that the test itself writes for its children.
QStringList sandboxTree()
{
    static const QRegularExpression ours(
        QStringLiteral("^(child-report\\.txt|output\\.txt|paused-[0-9]+|paused-output-[0-9]+|resume-[0-9]+)$"));
    QStringList tree = treeOf(sandboxRoot());
    tree.erase(std::remove_if(tree.begin(), tree.end(),
                              [](const QString& path) { return ours.match(path).hasMatch(); }),
               tree.end());
    return tree;
}

const QStringList updatePrograms[] = {
    {QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD), QStringLiteral("update-report")},
    {QStringLiteral(ORLABRIX_CLI_PATH), QStringLiteral("update-family")},
};

} // namespace

// The update makes no work folder and nothing in the data folders: whether it succeeds,
// fails as it reads the entries (one is damaged) or as it writes the new package (the
// file size limit), through the library or the command line, it adds no name anywhere
// below the sandbox.
TEST_F(UpdateFault, TheUpdateLeavesNothingButThePackage)
{
    const Scene at = makeScene(40, 1.0);
    ASSERT_FALSE(HasFailure());
    const QString damaged = sandboxRoot() + QStringLiteral("/damaged.zip");
    {
        QByteArray bytes = readFile(at.source);
        for (auto i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
            bytes[i] = static_cast<char>(~bytes[i]);
        writeFile(damaged, bytes);
    }
    const struct
    {
        const char* what;
        bool damagedPackage;
        qint64 fileSize;
        int exitCode;
    } cases[] = {
        {"an update that succeeds", false, -1, 0},
        {"a damaged entry", true, -1, 1},
        {"a file size limit that the new package outgrows", false, 64 * 1024, 1},
    };
    const QString output = sandboxRoot() + QStringLiteral("/output.txt");
    for (const QStringList& program : updatePrograms) {
        SCOPED_TRACE(qPrintable(program.first()));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(restore(at));
            if (c.damagedPackage) {
                ASSERT_TRUE(QFile::remove(at.package) && QFile::copy(damaged, at.package));
            }
            const QStringList before = sandboxTree();
            ChildProcess child;
            ChildLimits limits;
            limits.fileSize = c.fileSize;
            ASSERT_TRUE(child.start(program.first(), {program.last(), at.package, at.document}, output, limits));
            EXPECT_EQ(child.wait(), c.exitCode) << readFile(output).constData();
            EXPECT_EQ(sandboxTree(), before);
            EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
        }
    }
    EXPECT_FALSE(QFileInfo::exists(appDataFolder())) << qPrintable(treeOf(appDataFolder()).join(QLatin1Char(' ')));
}

// While it runs, stopped at the new package's flush, the only name the update has
// added below the sandbox is the new package's file, beside the package.
TEST_F(UpdateFault, WhileItRunsTheUpdateMakesNothingButTheNewPackage)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const auto [at, flush] = flushScene();
    ASSERT_GE(flush, 1) << "the new package's flush was not found";
    for (const QStringList& program : updatePrograms) {
        SCOPED_TRACE(qPrintable(program.first()));
        ASSERT_TRUE(restore(at));
        QStringList expected = sandboxTree();
        PausedChild child({program.first(), program.last(), at.package, at.document}, at.package, "pause-flush", flush);
        ASSERT_TRUE(child.stopped()) << child.output().constData();
        const QStringList during = sandboxTree();
        const QStringList made =
            entryNames(at.folder).filter(QRegularExpression(QStringLiteral("^\\.orlabrix-.*\\.partial$")));
        ASSERT_EQ(made.size(), 1) << qPrintable(during.join(QLatin1Char(' ')));
        const QString partial = QDir(sandboxRoot()).relativeFilePath(at.folder + QLatin1Char('/') + made.first());
        expected << partial;
        expected.sort();
        EXPECT_EQ(during, expected);
        child.resume();
        EXPECT_EQ(child.wait(), 0) << child.output().constData();
        expected.removeAll(partial);
        EXPECT_EQ(sandboxTree(), expected);
    }
    EXPECT_FALSE(QFileInfo::exists(appDataFolder())) << qPrintable(treeOf(appDataFolder()).join(QLatin1Char(' ')));
}
