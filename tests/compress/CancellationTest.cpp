// The long steps stopped by the calling thread's cancellation flag: each fails as at
// an error, leaves no partial file, and the same calls work again once it is lowered.
#include "support/HostProgram.h"
#include "support/TestSupport.h"

#include <orlabrix/Cancellation.h>
#include <orlabrix/ZipInput.h>
#include <orlabrix/ZipOutput.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <atomic>
#include <thread>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

QString sandboxPath(const QString& name)
{
    const QString folder = sandboxRoot() + QStringLiteral("/cancel");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// Entries of incompressible bytes, 24 MiB in all: enough for TakeAll to use its
// helper threads and for the writing to report progress many times.
QVector<ZipEntry> largeEntries()
{
    QVector<ZipEntry> entries;
    for (int i = 0; i < 24; ++i)
        entries.append({QStringLiteral("part/%1.bin").arg(i, 2, 10, QLatin1Char('0')),
                        noise(1024 * 1024, static_cast<unsigned>(i))});
    return entries;
}

// Sets the flag for the calling thread for as long as the object lives.
class FlagSet
{
public:
    explicit FlagSet(const std::atomic<bool>& flag) { Cancellation::SetCancellationFlag(&flag); }
    ~FlagSet() { Cancellation::SetCancellationFlag(nullptr); }
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;
};

// Every file below folder with its size, relative to it.
QMap<QString, qint64> filesBelow(const QString& folder)
{
    QMap<QString, qint64> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(QDir(folder).relativeFilePath(it.filePath()), it.fileInfo().size());
    }
    return files;
}

} // namespace

// Raised before the call, the flag stops every long step at once; lowered again, the
// same objects do the same calls in full.
TEST(CancellationTest, ARaisedFlagStopsEveryLongStep)
{
    const QString zipPath = sandboxPath(QStringLiteral("small.zip"));
    writeZip(zipPath, {{QStringLiteral("a.txt"), "alpha"}, {QStringLiteral("d/b.txt"), noise(200000, 7)}});
    const QString source = sandboxPath(QStringLiteral("source.txt"));
    writeFile(source, noise(300000, 8));

    std::atomic<bool> stop{true};
    const FlagSet set(stop);
    ASSERT_TRUE(Cancellation::IsCancelled());
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "raised" : "lowered");
        stop = stopped;
        const QString folder = sandboxPath(stopped ? QStringLiteral("raised") : QStringLiteral("lowered"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/all")));
        ZipInput input;
        ASSERT_TRUE(input.OpenZipFile(wide(zipPath)));
        ASSERT_TRUE(input.GoToEntry(L"d/b.txt", false));
        EXPECT_EQ(input.TakeCurrentEntry(wide(folder), L"taken.txt"), !stopped);
        EXPECT_EQ(input.TakeCurrentEntryAsScratch(wide(folder)), !stopped);
        EXPECT_EQ(input.VerifyEntry(1, 0), stopped ? ZipInput::EnEntryStopped : ZipInput::EnEntrySound);
        std::string bytes;
        EXPECT_EQ(input.ReadEntry(1, 0, bytes), stopped ? ZipInput::EnEntryStopped : ZipInput::EnEntrySound);
        EXPECT_EQ(bytes.size(), stopped ? 0u : 200000u);
        EXPECT_EQ(input.TakeAll(wide(folder + QStringLiteral("/all"))), !stopped);
        input.CloseZipFile();
        if (stopped) {
            // Neither the files nor their temporary copies: nothing but the folders.
            EXPECT_EQ(filesBelow(folder), (QMap<QString, qint64>{}))
                << qPrintable(treeOf(folder).join(QLatin1Char(' ')));
        } else {
            EXPECT_EQ(filesBelow(folder), (QMap<QString, qint64>{{QStringLiteral("taken.txt"), 200000},
                                                                 {QStringLiteral("d/b.txt"), 200000},
                                                                 {QStringLiteral("all/a.txt"), 5},
                                                                 {QStringLiteral("all/d/b.txt"), 200000}}));
        }

        const QString written = folder + QStringLiteral("/out.zip");
        ZipOutput output;
        ASSERT_TRUE(output.OpenZipFile(wide(written), ZipOutput::EnZipCreate));
        ASSERT_TRUE(output.PutFileEntry(wide(source), L"source.txt"));
        output.CloseZipFile();
        EXPECT_EQ(output.IsComplete(), !stopped);
        EXPECT_EQ(QFileInfo::exists(written), !stopped);
    }
}

// Raised part way through a TakeAll run by helper threads, and from another thread
// part way through the writing of an archive: the call ends there, false, and leaves
// only whole files (TakeAll) or nothing (the archive).
TEST(CancellationTest, AFlagRaisedMidwayStopsTheStepThere)
{
    QVector<ZipEntry> entries;
    constexpr int entrySize = 4 * 1024 * 1024;
    for (int i = 0; i < 16; ++i)
        entries.append({QStringLiteral("part/%1.bin").arg(i, 2, 10, QLatin1Char('0')),
                        noise(entrySize, static_cast<unsigned>(i))});
    const QString zipPath = sandboxPath(QStringLiteral("large.zip"));
    writeZip(zipPath, entries);

    const QString folder = sandboxPath(QStringLiteral("all"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Watch
    {
        std::atomic<bool> stop{false};
        std::atomic<double> reached{0};
        QString folder;
        int nearlyDone = -1;
    } watch;
    watch.folder = folder;
    const FlagSet set(watch.stop);
    // The calling thread's first report, once its first entry is done, raises the
    // flag while the helpers are inside entries, and then counts the files that are
    // within two pieces of their end. After the flag a helper writes at most one more
    // piece before it stops, so no other file can be finished.
    Cancellation::SetProgressObserver(
        [](void* context, int, double done) {
            auto* seen = static_cast<Watch*>(context);
            if (seen->stop)
                return;
            seen->reached = done;
            seen->stop = true;
            seen->nearlyDone = 0;
            const QMap<QString, qint64> files = filesBelow(seen->folder);
            for (const qint64 size : files)
                seen->nearlyDone += size >= entrySize - 2 * 64 * 1024 ? 1 : 0;
        },
        &watch);
    ZipInput input;
    ASSERT_TRUE(input.OpenZipFile(wide(zipPath)));
    const bool tookAll = input.TakeAll(wide(folder));
    input.CloseZipFile();
    const QMap<QString, qint64> taken = filesBelow(folder);
    ASSERT_GE(watch.nearlyDone, 1) << "the flag was never raised";
    // On a loaded machine the helpers may have all but finished every entry before the
    // calling thread's first report: then there is nothing left to stop.
    if (watch.nearlyDone < entries.size()) {
        EXPECT_FALSE(tookAll);
    }
    EXPECT_LE(taken.size(), watch.nearlyDone) << qPrintable(QStringList(taken.keys()).join(QLatin1Char(' ')));
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        EXPECT_EQ(it.value(), entrySize) << qPrintable(it.key()) << " is not whole";

    Cancellation::SetProgressObserver([](void* context, int,
                                         double done) { static_cast<Watch*>(context)->reached = done; },
                                      &watch);
    const auto raiseOnProgress = [&watch] {
        return std::thread([&watch] {
            while (watch.reached == 0)
                std::this_thread::yield();
            watch.stop = true;
        });
    };
    const QString files = sandboxPath(QStringLiteral("files"));
    for (const ZipEntry& entry : entries)
        writeFile(files + QLatin1Char('/') + entry.name, entry.bytes);
    watch.stop = false;
    watch.reached = 0;
    const QString written = sandboxPath(QStringLiteral("out.zip"));
    ZipOutput output;
    ASSERT_TRUE(output.OpenZipFile(wide(written), ZipOutput::EnZipCreate));
    ASSERT_TRUE(output.PutDirEntry(wide(files), L"files"));
    std::thread raiser = raiseOnProgress();
    output.CloseZipFile();
    raiser.join();
    Cancellation::SetProgressObserver(nullptr, nullptr);
    EXPECT_FALSE(output.IsComplete());
    EXPECT_LT(watch.reached, 1.0); // stopped before the end
    EXPECT_EQ(entryNames(sandboxPath(QStringLiteral("."))),
              (QStringList{QStringLiteral("all"), QStringLiteral("files"), QStringLiteral("large.zip")}));
}

// An archive of many small entries is read by the calling thread alone and written
// by helper threads from what it hands on: a flag raised once the last entry is read
// must still stop the writers, which may have most of the entries ahead of them.
TEST(CancellationTest, AFlagRaisedOnceEverythingIsReadStopsTheWriters)
{
    if (underWine())
        GTEST_SKIP() << "wine takes minutes to create the 20,000 files";
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "TakeAll writes with helper threads only on more than one core";
    constexpr int count = 20000;
    constexpr int entrySize = 512; // 10 MB in all: enough for the helpers
    static const char script[] =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(int(sys.argv[2])):\n"
        "        z.writestr(zipfile.ZipInfo('many/%05d.txt' % i, (2024, 1, 1, 0, 0, 0)),\n"
        "                   (b'%05d ' % i) * (int(sys.argv[3]) // 6) + b'.' * (int(sys.argv[3]) % 6),\n"
        "                   zipfile.ZIP_DEFLATED)\n";
    const QString zipPath = sandboxPath(QStringLiteral("many.zip"));
    QByteArray errors;
    ASSERT_EQ(runProgram(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QString::fromLatin1(script), zipPath, QString::number(count),
                          QString::number(entrySize)},
                         nullptr, &errors),
              0)
        << errors.constData();

    std::atomic<bool> stop{false};
    const FlagSet set(stop);
    // The calling thread reports each entry it has read; the last report is 1.
    Cancellation::SetProgressObserver(
        [](void* context, int, double done) {
            if (done >= 1.0)
                *static_cast<std::atomic<bool>*>(context) = true;
        },
        &stop);
    const QString folder = sandboxPath(QStringLiteral("many"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ZipInput input;
    ASSERT_TRUE(input.OpenZipFile(wide(zipPath)));
    const bool took = input.TakeAll(wide(folder));
    Cancellation::SetProgressObserver(nullptr, nullptr);
    ASSERT_TRUE(stop) << "the flag was never raised";
    EXPECT_FALSE(took);
    // What was written before the flag is whole.
    const QMap<QString, qint64> taken = filesBelow(folder);
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        ASSERT_EQ(it.value(), entrySize) << qPrintable(it.key()) << " is not whole";
}

// The flag belongs to the thread that set it: another thread's calls go on.
TEST(CancellationTest, AFlagStopsOnlyTheThreadThatSetIt)
{
    const QString zipPath = sandboxPath(QStringLiteral("large.zip"));
    writeZip(zipPath, largeEntries());
    std::atomic<bool> stop{true};
    const FlagSet set(stop);
    bool otherTook = false;
    bool otherStopped = true;
    std::thread other([&] {
        otherStopped = Cancellation::IsCancelled();
        const QString folder = sandboxPath(QStringLiteral("other"));
        QDir().mkpath(folder);
        ZipInput input;
        otherTook = input.OpenZipFile(wide(zipPath)) && input.TakeAll(wide(folder));
    });
    other.join();
    EXPECT_FALSE(otherStopped);
    EXPECT_TRUE(otherTook);
    EXPECT_EQ(filesBelow(sandboxPath(QStringLiteral("other"))).size(), 24);
    ZipInput input;
    const QString folder = sandboxPath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(input.OpenZipFile(wide(zipPath)));
    EXPECT_FALSE(input.TakeAll(wide(folder)));
}

// The reading of every entry, on the calling thread and its helpers, stops where the
// flag is raised, before or at the first entry read (so that thousands are left):
// what it found so far is not taken for a sound archive. Lowered, the same call reads
// the archive whole.
TEST(CancellationTest, AFlagStopsTheReadingOfEveryEntry)
{
    // Written by one script: a Windows command line holds no list of 8,000 entries.
    const QString zipPath = sandboxPath(QStringLiteral("many.zip"));
    static const char script[] =
        "import random, sys, zipfile\n"
        "noise = random.Random(7)\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(8000):\n"
        "        z.writestr('part/%04d.bin' % i, bytes(noise.getrandbits(8) for _ in range(4096)))\n";
    QByteArray errors;
    ASSERT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), zipPath}, nullptr,
                         &errors),
              0)
        << errors.constData();
    ZipInput input;
    ASSERT_TRUE(input.OpenZipFile(wide(zipPath)));
    for (const bool midway : {false, true}) {
        SCOPED_TRACE(midway ? "midway" : "before");
        std::atomic<bool> flag{!midway};
        const FlagSet set(flag);
        if (midway) {
            Cancellation::SetProgressObserver(
                [](void* raised, int step, double) {
                    if (step == 0)
                        static_cast<std::atomic<bool>*>(raised)->store(true);
                },
                &flag);
        }
        std::uint64_t failed = 0;
        EXPECT_EQ(input.VerifyAllEntries(failed), ZipInput::EnEntryStopped);
        Cancellation::SetProgressObserver(nullptr, nullptr);
    }
    std::uint64_t failed = 0;
    EXPECT_EQ(input.VerifyAllEntries(failed), ZipInput::EnEntrySound);
}
