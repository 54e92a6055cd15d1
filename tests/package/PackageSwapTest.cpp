// A package that another writer truncates, overwrites in place, patches in place
// (same size, only some bytes of one entry's data) or replaces by a rename while an
// operation reads it. A preloaded library stops the operation at a chosen read of the
// package until the change is made, so that it lands at that very point: the first
// read, the last, and points between; for an update, whose entries are read by several
// threads in a number of reads that differs from run to run, points spread over its
// reads and the new package's flush, after the last of them.
//
// A reading operation then gives one version's answer or the failure result. An
// update gives false, with the path holding what the other writer left, unless what
// it read stayed one file in one state; then the path holds the new package built
// from that version alone. Nothing is ever left beside the package or in the data
// folder.
#include "ReadFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

using namespace orlabrix::test;

namespace {

enum class Change
{
    Truncate,
    Overwrite,
    Patch,
    Rename
};

struct ChangeCase
{
    const char* what;
    Change change;
};
const ChangeCase changes[] = {
    {"truncated to half", Change::Truncate},
    {"overwritten in place by another version", Change::Overwrite},
    {"patched in place within one entry's data", Change::Patch},
    {"replaced by a rename with another version", Change::Rename},
};

// Where the middle of the data of entry (by default the last stored entry) lies in
// the package, by Python's zipfile; -1 when it cannot be told.
qint64 entryDataMiddle(const QString& package, const QString& entry)
{
    static const char script[] =
        "import struct, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "if len(sys.argv) > 2:\n"
        "    i = z.getinfo(sys.argv[2])\n"
        "else:\n"
        "    i = [e for e in z.infolist() if e.compress_type == zipfile.ZIP_STORED and e.file_size > 0][-1]\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    f.seek(i.header_offset + 26)\n"
        "    n, m = struct.unpack('<HH', f.read(4))\n"
        "print(i.header_offset + 30 + n + m + i.compress_size // 2)\n";
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(script), package};
    if (!entry.isEmpty())
        arguments << entry;
    QByteArray output;
    if (runProgram(QStringLiteral("python3"), arguments, &output) != 0)
        return -1;
    bool ok = false;
    const qint64 offset = output.trimmed().toLongLong(&ok);
    return ok ? offset : -1;
}

// What the other writer does to the package at path; what it leaves there. A patch
// inverts the 64 bytes at patchAt.
QByteArray makeChange(Change change, const QString& path, const QByteArray& other, qint64 patchAt)
{
    if (change == Change::Patch) {
        QFile file(path);
        if (patchAt < 0 || !file.open(QIODevice::ReadWrite) || !file.seek(patchAt)) {
            ADD_FAILURE() << "could not patch " << qPrintable(path);
            return QByteArray();
        }
        QByteArray bytes = file.read(64);
        for (char& byte : bytes)
            byte = static_cast<char>(~byte);
        if (!file.seek(patchAt) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "could not patch " << qPrintable(path);
        file.close();
        return readFile(path);
    }
    if (change == Change::Truncate) {
        QFile file(path);
        const qint64 half = file.size() / 2;
        if (!file.resize(half))
            ADD_FAILURE() << "could not truncate " << qPrintable(path);
        return readFile(path);
    }
    if (change == Change::Overwrite) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(other) != other.size())
            ADD_FAILURE() << "could not overwrite " << qPrintable(path);
        return other;
    }
    const QString staged = sandboxRoot() + QStringLiteral("/staged.zip");
    writeFile(staged, other);
    if (!QFile::rename(staged, path)) {
        QFile::remove(path);
        if (!QFile::rename(staged, path))
            ADD_FAILURE() << "could not replace " << qPrintable(path);
    }
    return other;
}

// A child process run under the fault library, stopped at one read of the package.
struct PausedRun
{
    int exitCode = -1;
    bool paused = false;
    QByteArray output;
    QByteArray left; // what the change left at the path
};

class Pauser
{
public:
    // kind: where the child stops, "pause-read", "pause-write" or "pause-flush" (see the
    // fault library).
    explicit Pauser(const char* kind = "pause-read")
        : m_kind(QLatin1String(kind)), m_log(sandboxRoot() + QStringLiteral("/reads.log"))
    {}

    // The number of reads of the package (under pause-read) or writes beside it (under
    // pause-write) that the program makes when nothing stops it.
    int count(const QString& program, const QStringList& arguments, const QString& package)
    {
        QFile::remove(m_log);
        ChildProcess child;
        if (!child.start(program, arguments, output(), setup(package, 0)) || child.wait() != 0)
            return -1;
        const QList<QByteArray> lines = readFile(m_log).split('\n');
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) {
            return line == "fread" || line == "pread" || line == "write" || line == "pwrite";
        }));
    }

    PausedRun run(const QString& program, const QStringList& arguments, const QString& package, int read, Change change,
                  const QByteArray& other, qint64 patchAt)
    {
        QFile::remove(m_log);
        QFile::remove(paused());
        QFile::remove(resume());
        PausedRun result;
        ChildProcess child;
        if (!child.start(program, arguments, output(), setup(package, read)))
            return result;
        for (int waited = 0; waited < 60000 && !QFileInfo::exists(paused()) && !child.hasEnded(); ++waited)
            QThread::usleep(1000);
        result.paused = QFileInfo::exists(paused());
        if (result.paused)
            result.left = makeChange(change, package, other, patchAt);
        writeFile(resume());
        result.exitCode = child.wait();
        result.output = readFile(output());
        return result;
    }

private:
    QString output() const { return sandboxRoot() + QStringLiteral("/child-output"); }
    QString paused() const { return sandboxRoot() + QStringLiteral("/paused"); }
    QString resume() const { return sandboxRoot() + QStringLiteral("/resume"); }

    ChildLimits setup(const QString& package, int read) const
    {
        ChildLimits limits;
        limits.environment = QStringList{
            QStringLiteral("LD_PRELOAD=" ORLABRIX_FAULT_SHIM_PATH),
            QStringLiteral("ORLABRIX_FAULT=") + m_kind,
            QStringLiteral("ORLABRIX_FAULT_TARGET=") + QFileInfo(package).canonicalFilePath(),
            QStringLiteral("ORLABRIX_FAULT_FOLDER=") + QFileInfo(QFileInfo(package).canonicalFilePath()).path(),
            QStringLiteral("ORLABRIX_FAULT_AFTER=%1").arg(read),
            QStringLiteral("ORLABRIX_FAULT_PAUSED=") + paused(),
            QStringLiteral("ORLABRIX_FAULT_RESUME=") + resume(),
            QStringLiteral("ORLABRIX_FAULT_LOG=") + m_log,
        };
        return limits;
    }

    QString m_kind;
    QString m_log;
};

// The reads at which to stop: the first two, the last two and some between.
std::set<int> stopsAmong(int reads)
{
    std::set<int> stops;
    for (const int read : {1, 2, reads / 8, reads / 4, reads / 2, reads * 3 / 4, reads - 1, reads})
        stops.insert(std::clamp(read, 1, reads));
    return stops;
}

// The same where the count differs from run to run and reads is the fewest seen: the
// first two and some up to three quarters, which every run comes to.
std::set<int> stopsAmongVarying(int reads)
{
    std::set<int> stops;
    for (const int read : {1, 2, reads / 8, reads / 4, reads / 2, reads * 3 / 4})
        stops.insert(std::clamp(read, 1, reads));
    return stops;
}

bool copyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

TEST_F(ReadFault, PackageChangedWhileReadGivesOneVersionOrNothing)
{
    ORLABRIX_REQUIRE_PRELOAD();
    // Documents of a few megabytes (the padding of one stays one token that the readers
    // take): reads of the package grow to a megabyte each.
    const Version a = makeVersion(sandboxRoot() + QStringLiteral("/a.zip"), 1, 3500 * 1024, 120);
    const Version b = makeVersion(sandboxRoot() + QStringLiteral("/b.zip"), 2, 3600 * 1024, 140);
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray otherBytes = readFile(b.path);
    const QString package = sandboxRoot() + QStringLiteral("/packages/package.zip");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(package).path()));
    Pauser pauser;
    for (const QString& operation : operations) {
        SCOPED_TRACE(qPrintable(operation));
        const QStringList arguments{operation, package};
        const qint64 patchAt = entryDataMiddle(a.path, operation == QLatin1String("app-info") ? editorVersionEntry
                                                                                              : familyParametersEntry);
        ASSERT_TRUE(copyOver(a.path, package));
        const int reads = pauser.count(QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD), arguments, package);
        ASSERT_GT(reads, 8) << "the document must take many reads";
        for (const ChangeCase& change : changes) {
            SCOPED_TRACE(change.what);
            for (const int stop : stopsAmong(reads)) {
                SCOPED_TRACE(stop);
                ASSERT_TRUE(copyOver(a.path, package));
                const PausedRun run = pauser.run(QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD), arguments, package, stop,
                                                 change.change, otherBytes, patchAt);
                ASSERT_TRUE(run.paused) << "never stopped at read " << stop << " of " << reads;
                if (run.exitCode == 0) {
                    EXPECT_TRUE(run.output == answer(operation, a) || run.output == answer(operation, b))
                        << "neither version's answer: " << run.output.left(200).constData();
                } else {
                    EXPECT_EQ(run.exitCode, 1) << "ended by a signal: " << run.output.left(400).constData();
                }
                EXPECT_EQ(bracedUuidNames(appDataFolder()), QStringList());
            }
        }
    }
}

// The same changes made by another thread of this process at moments spread over the
// call, round after round: no stop is needed, so this runs under the sanitizers too.
// One test for each operation.
class ReadRace : public ReadFault, public ::testing::WithParamInterface<const char*>
{};

TEST_P(ReadRace, PackageChangedByAnotherThreadGivesOneVersionOrNothing)
{
    const QString operation = QString::fromLatin1(GetParam());
    // Documents of several times the reader's buffer, so that a change can land between its refills.
    const Version a = makeVersion(sandboxRoot() + QStringLiteral("/a.zip"), 1, 2 * 1024 * 1024, 60);
    const Version b = makeVersion(sandboxRoot() + QStringLiteral("/b.zip"), 2, 2 * 1024 * 1024 + 4096, 70);
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray otherBytes = readFile(b.path);
    const QString package = sandboxRoot() + QStringLiteral("/packages/package.zip");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(package).path()));
    constexpr int rounds = 8;
    const qint64 patchAt =
        entryDataMiddle(a.path, operation == QLatin1String("app-info") ? editorVersionEntry : familyParametersEntry);
    ASSERT_TRUE(copyOver(a.path, package));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(callHere(operation, package) == answer(operation, a));
    const qint64 duration = timer.nsecsElapsed() / 1000;
    for (const ChangeCase& change : changes) {
        SCOPED_TRACE(change.what);
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(copyOver(a.path, package));
            std::thread other([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(duration * round / rounds));
                makeChange(change.change, package, otherBytes, patchAt);
            });
            const QByteArray got = callHere(operation, package);
            other.join();
            EXPECT_TRUE(got.isEmpty() || got == answer(operation, a) || got == answer(operation, b))
                << "neither version's answer: " << got.left(200).constData();
            EXPECT_EQ(bracedUuidNames(appDataFolder()), QStringList());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, ReadRace, ::testing::Values("category", "family-xml", "app-info"),
                         [](const ::testing::TestParamInfo<const char*>& operation) {
                             return QString::fromLatin1(operation.param).remove(QLatin1Char('-')).toStdString();
                         });

namespace {

// The update by program (its arguments before the package and the document), stopped
// at reads spread over its course, and at the new package's flush after the last of
// them, while the package changes.
void expectUpdateNeverMixed(const QString& program, const QStringList& programArguments)
{
    const QString document = ReadFault::newDocument();
    // The entries of the larger package are read by several threads, each opening it
    // again; those of the smaller one (under 64 entries and 1 MiB) by a single thread,
    // in the same reads each run.
    const ReadFault::Content sizes[] = {
        {"a package whose entries one thread reads", 50, 0.5},
        {"a package whose entries several threads read", 240, 10.0},
    };
    const QString folder = sandboxRoot() + QStringLiteral("/packages");
    const QString package = folder + QStringLiteral("/package.zip");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList arguments = programArguments + QStringList{package, document};
    Pauser pauser;
    Pauser atFlush("pause-flush");
    for (const ReadFault::Content& size : sizes) {
        SCOPED_TRACE(size.what);
        const QString old = sandboxRoot() + QStringLiteral("/old-%1.zip").arg(size.entries);
        const QString other = sandboxRoot() + QStringLiteral("/other-%1.zip").arg(size.entries);
        ReadFault::makePackage(old, size.entries, size.megabytes, 1);
        ReadFault::makePackage(other, size.entries + 10, size.megabytes * 1.1, 2);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const QByteArray otherBytes = readFile(other);
        const qint64 patchAt = entryDataMiddle(old, QString());
        std::set<int> counts;
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(copyOver(old, package));
            counts.insert(pauser.count(program, arguments, package));
        }
        const int reads = *counts.begin();
        ASSERT_GT(reads, 8);
        // Only a count that each run gives again tells which reads are the last.
        const std::set<int> stops = counts.size() == 1 ? stopsAmong(reads) : stopsAmongVarying(reads);
        for (const ChangeCase& change : changes) {
            SCOPED_TRACE(change.what);
            for (const int stop : stops) {
                SCOPED_TRACE(stop);
                ASSERT_TRUE(copyOver(old, package));
                const PausedRun run = pauser.run(program, arguments, package, stop, change.change, otherBytes, patchAt);
                // Where the threads share the entries out differently from run to run,
                // so do their reads: a run may end before a stop that the counted runs
                // came to. Nothing changed the package then, and it is updated.
                if (!run.paused && counts.size() > 1) {
                    EXPECT_EQ(run.exitCode, 0) << run.output.left(400).constData();
                    EXPECT_EQ(ReadFault::verdict(package, old, document), QStringLiteral("new"));
                    continue;
                }
                ASSERT_TRUE(run.paused) << "never stopped at read " << stop << " of at least " << reads;
                // Whatever the other writer did, its package is not replaced by one
                // built from what was there before.
                EXPECT_NE(run.exitCode, 0) << "updated a package that another writer changed or replaced";
                if (run.exitCode == 0) {
                    EXPECT_EQ(ReadFault::verdict(package, old, document), QStringLiteral("new"));
                } else {
                    EXPECT_EQ(run.exitCode, 1) << "ended by a signal: " << run.output.left(400).constData();
                    EXPECT_TRUE(readFile(package) == run.left) << "not what the other writer left";
                }
                EXPECT_EQ(entryNames(folder), QStringList{QStringLiteral("package.zip")});
            }
            SCOPED_TRACE("at the new package's flush");
            ASSERT_TRUE(copyOver(old, package));
            const PausedRun run = atFlush.run(program, arguments, package, 1, change.change, otherBytes, patchAt);
            ASSERT_TRUE(run.paused) << "never came to the flush";
            EXPECT_EQ(run.exitCode, 1) << run.output.left(400).constData();
            EXPECT_TRUE(readFile(package) == run.left) << "not what the other writer left";
            EXPECT_EQ(entryNames(folder), QStringList{QStringLiteral("package.zip")});
        }
    }
}

} // namespace

TEST_F(ReadFault, PackageChangedWhileUpdatedIsNeverMixed)
{
    ORLABRIX_REQUIRE_PRELOAD();
    expectUpdateNeverMixed(QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD), {QStringLiteral("update")});
}

TEST_F(ReadFault, PackageChangedWhileTheCommandUpdatesItIsNeverMixed)
{
    ORLABRIX_REQUIRE_PRELOAD();
    expectUpdateNeverMixed(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("update-family")});
}

// Between the last read and the move into place lie the new package's last write and
// its flush: a package that another writer puts at the path then is kept, and the
// update fails.
TEST_F(ReadFault, PackageReplacedWhileTheNewOneIsFlushedIsKept)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const QString document = ReadFault::newDocument();
    const QString folder = sandboxRoot() + QStringLiteral("/packages");
    const QString package = folder + QStringLiteral("/package.zip");
    const QString old = sandboxRoot() + QStringLiteral("/old.zip");
    const QString other = sandboxRoot() + QStringLiteral("/other.zip");
    ASSERT_TRUE(QDir().mkpath(folder));
    ReadFault::makePackage(old, 40, 1.0, 1);
    ReadFault::makePackage(other, 50, 1.1, 2);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QByteArray otherBytes = readFile(other);
    const std::pair<QString, QStringList> programs[] = {
        {QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD), {QStringLiteral("update")}},
        {QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("update-family")}},
    };
    for (const auto& [program, programArguments] : programs) {
        SCOPED_TRACE(qPrintable(program));
        const QStringList arguments = programArguments + QStringList{package, document};
        Pauser atWrite("pause-write");
        ASSERT_TRUE(copyOver(old, package));
        const int writes = atWrite.count(program, arguments, package);
        ASSERT_GT(writes, 0) << "no write of the new package was seen";
        Pauser atFlush("pause-flush");
        const struct
        {
            const char* what;
            Pauser& pauser;
            int at;
        } stops[] = {
            {"at the new package's last write", atWrite, writes},
            {"at its flush, once it is written whole", atFlush, 1},
        };
        for (const auto& stop : stops) {
            SCOPED_TRACE(stop.what);
            ASSERT_TRUE(copyOver(old, package));
            const PausedRun run = stop.pauser.run(program, arguments, package, stop.at, Change::Rename, otherBytes, -1);
            ASSERT_TRUE(run.paused) << "never came there";
            EXPECT_EQ(run.exitCode, 1) << run.output.left(400).constData();
            if (program == QLatin1String(ORLABRIX_CLI_PATH)) {
                EXPECT_EQ(run.output.toStdString(), QStringLiteral("orlabrix: could not update '%1': the package was "
                                                                   "changed meanwhile; the package is unchanged\n")
                                                        .arg(package)
                                                        .toStdString());
            }
            EXPECT_TRUE(readFile(package) == otherBytes) << "the other writer's package was replaced";
            EXPECT_EQ(entryNames(folder), QStringList{QStringLiteral("package.zip")});
        }
    }
}
