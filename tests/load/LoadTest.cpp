// 64 threads at once, each making rounds of ten calls: the three reading operations
// and a digest of one shared package, two more digests, two encodings, an update of
// a package of its own and a reading of what the update wrote. Every answer must be
// right, and afterwards no temporary folder may be left, no file descriptor open
// that was not open before, and the peak memory no higher than a small margin above
// the peak after the first round. ORLABRIX_LOAD_ROUNDS sets the rounds (100 rounds,
// 1,000 calls a thread, by default).
#include "load/ProcessFacts.h"
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"

#include <orlabrix/CipherUtils.h>
#include <orlabrix/KraZipUtils.h>
#include <orlabrix/UrlEncoder.h>

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

constexpr int threadCount = 64;
constexpr int callsPerRound = 10;

// The answers for python-deflated.zip, as make_archives.py wrote it.
const std::wstring fixtureGuid = L"{5a1d3c2e-0000-4000-8000-00000000a001}";
const std::string fixtureXml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<family><category GUID=\"{5a1d3c2e-0000-4000-8000-00000000a001}\"/></family>\n";

int rounds()
{
    const int set = qEnvironmentVariableIntValue("ORLABRIX_LOAD_ROUNDS");
    return set > 0 ? set : 100;
}

// Holds every thread after its first round until the main thread has measured.
class FirstRound
{
public:
    void arrive()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    void awaitAll(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_arrived == count; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_released = false;
};

struct Own
{
    QString folder;
    std::wstring package;
    std::wstring documents[2];
    std::wstring guids[2];
};

class LoadTest : public PackageTest
{};

TEST_F(LoadTest, SixtyFourThreadsGetEveryAnswerRightAndLeaveNothingBehind)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    if (underWine() && qEnvironmentVariableIntValue("ORLABRIX_LOAD_ROUNDS") <= 0)
        GTEST_SKIP() << "the 100 rounds take wine over 6 minutes; ORLABRIX_LOAD_ROUNDS=N runs N rounds";
    const int roundCount = rounds();
    const QString shared = sandboxRoot() + QStringLiteral("/shared/package.zip");
    writeFile(shared, readFile(dataFile("python-deflated.zip")));
    const std::wstring sharedPath = wide(shared);
    const std::wstring sharedMd5 =
        QString::fromLatin1(QCryptographicHash::hash(readFile(shared), QCryptographicHash::Md5).toHex()).toStdWString();

    // Each thread's own small package and the two documents it writes in turn.
    const QString small = sandboxRoot() + QStringLiteral("/small.zip");
    writeZip(small, {{familyParametersEntry, "<family><category GUID=\"{first}\"/></family>"},
                     {editorVersionEntry, "<Version><ProjectAppName>Load</ProjectAppName></Version>"},
                     {QStringLiteral("Thumbnails/"), QByteArray()},
                     {QStringLiteral("Model/part.obj"), QByteArray(4096, 'v')}});
    std::vector<Own> own(threadCount);
    for (int i = 0; i < threadCount; ++i) {
        Own& mine = own[static_cast<std::size_t>(i)];
        mine.folder = sandboxRoot() + QStringLiteral("/own/%1").arg(i);
        writeFile(mine.folder + QStringLiteral("/package.zip"), readFile(small));
        mine.package = wide(mine.folder + QStringLiteral("/package.zip"));
        for (int k = 0; k < 2; ++k) {
            const QString guid = QStringLiteral("{load-%1-%2}").arg(i).arg(k);
            const QString document = sandboxRoot() + QStringLiteral("/documents/%1-%2.xml").arg(i).arg(k);
            writeFile(document, "<family><category GUID=\"" + guid.toUtf8() + "\"/></family>\n");
            own[static_cast<std::size_t>(i)].documents[k] = wide(document);
            own[static_cast<std::size_t>(i)].guids[k] = wide(guid);
        }
    }

    const int descriptorsBefore = openDescriptors();
    std::atomic<long> calls{0};
    std::atomic<long> wrong{0};
    FirstRound firstRound;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            const Own& mine = own[static_cast<std::size_t>(i)];
            const auto check = [&](bool right, const char* what) {
                if (!right && wrong++ < 10)
                    std::fprintf(stderr, "thread %d: wrong %s\n", i, what);
            };
            for (int round = 0; round < roundCount; ++round) {
                check(KraZipUtils::GetCategoryGuid(sharedPath) == fixtureGuid, "category GUID");
                check(KraZipUtils::GetFamilyParametersXml(sharedPath) == fixtureXml, "family parameters");
                std::wstring name, version, editor;
                KraZipUtils::GetProjectAppInfo(sharedPath, name, version, editor);
                check(name == L"Brix Studio" && version == L"3.2.1" && editor == L"1.4", "application info");
                check(CipherUtils::GetFileMd5(sharedPath) == sharedMd5, "file digest");
                check(CipherUtils::GetBytesMd5(QByteArrayLiteral("abc")) == L"900150983cd24fb0d6963f7d28e17f72",
                      "bytes digest");
                check(CipherUtils::ToMd5(L"Gr\u00f6\u00dfe") == L"d248453369cf82a6a64617f1357089c5", "text digest");
                check(UrlEncoder::Encode(QStringLiteral("Gr\u00f6\u00dfe \u90e8\u54c1/a?"), QStringLiteral("UTF-8"))
                          == QLatin1String("Gr%C3%B6%C3%9Fe%20%E9%83%A8%E5%93%81%2Fa%3F"),
                      "UTF-8 encoding");
                check(UrlEncoder::Encode(QStringLiteral("\u90e8\u54c1"), QStringLiteral("GBK"))
                          == QLatin1String("%B2%BF%C6%B7"),
                      "GBK encoding");
                const int k = round % 2;
                check(KraZipUtils::UpdateFamilyParameterXml(mine.package, mine.documents[k]), "update");
                check(KraZipUtils::GetCategoryGuid(mine.package) == mine.guids[k], "updated GUID");
                calls += callsPerRound;
                if (round == 0)
                    firstRound.arrive();
            }
        });
    }
    firstRound.awaitAll(threadCount);
    const long peakAfterFirstRound = peakResidentKiB();
    firstRound.release();
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = double(timer.elapsed()) / 1000.0;
    const long peakAtEnd = peakResidentKiB();
    const int descriptorsAfter = openDescriptors();

    std::printf(
        "%d threads, %ld calls in %.1f s on %d cores; %d descriptors before, %d after; "
        "peak RSS %ld KiB after the first round, %ld KiB at the end\n",
        threadCount, calls.load(), seconds, usableCores(), descriptorsBefore, descriptorsAfter, peakAfterFirstRound,
        peakAtEnd);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(calls.load(), long{threadCount} * roundCount * callsPerRound);
    EXPECT_EQ(descriptorsAfter, descriptorsBefore);
    // The first round has every thread's stack and buffers in use at once; what
    // follows may add little more than the allocator's slack.
    EXPECT_LE(peakAtEnd, peakAfterFirstRound + peakAfterFirstRound / 10 + 16 * 1024);
    for (const Own& mine : own)
        EXPECT_EQ(entryNames(mine.folder), QStringList{QStringLiteral("package.zip")}) << qPrintable(mine.folder);
    expectNoTemporaryFolder();
    expectNoTemporaryFolder(sandboxRoot());
}

} // namespace
