/*
 * Builds one package per thread, each with its own category GUID and application name, then reads
 * them all at the same time through KraZipUtils. A thread that gets another package's value, or an
 * empty one, raises a shared counter, which is checked once all threads are joined.
 */
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PathUtils.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace orlabrix;
using namespace orlabrix::test;

TEST_F(PackageTest, ThreadsReadingDifferentPackagesEachGetTheirOwnAnswer)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    constexpr int threadCount = 8;
    constexpr int rounds = 15;
    std::vector<std::wstring> paths;
    for (int i = 0; i < threadCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        paths.push_back(wide(package({{familyParametersEntry, "<f><category GUID=\"{guid-" + n + "}\"/></f>"},
                                      {editorVersionEntry, "<v><ProjectAppName>app-" + n + "</ProjectAppName></v>"}})));
    }
    // The cached folder is filled before the threads start, as callers must.
    ASSERT_FALSE(PathUtils::GetAppDataLocalAppFolderPath().empty());

    // Counts failed rounds, not failed calls: the three comparisons are joined by ||, so it ends
    // between 0 and 8 * 15 = 120.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        // i is captured by value because the loop goes on changing it while the thread runs. The
        // rest is shared by reference, so the threads must be joined before it goes out of scope.
        threads.emplace_back([&, i] {
            const std::wstring n = std::to_wstring(i);
            const std::string xml = "<f><category GUID=\"{guid-" + std::to_string(i) + "}\"/></f>";
            for (int round = 0; round < rounds; ++round) {
                std::wstring name;
                std::wstring version;
                std::wstring editor;
                KraZipUtils::GetProjectAppInfo(paths[static_cast<size_t>(i)], name, version, editor);
                if (KraZipUtils::GetCategoryGuid(paths[static_cast<size_t>(i)]) != L"{guid-" + n + L"}"
                    || KraZipUtils::GetFamilyParametersXml(paths[static_cast<size_t>(i)]) != xml || name != L"app-" + n)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
