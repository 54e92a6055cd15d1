// The update killed at moments spread over its whole run, again and again: whatever
// it was doing (reading the entries, writing the new package, flushing, moving it into
// place), the package path must hold a package that Python's zipfile and Info-ZIP's
// unzip accept, and it must be either the old package or the complete new one. What a
// killed process leaves beside the package (the new package's file) is counted, not
// judged: it had no chance to clean up; but the next update must work beside it. A
// work folder it never makes.
#include "package/UpdateFault.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

using namespace orlabrix::test;

TEST_F(UpdateFault, KilledUpdateLeavesTheOldOrTheNewPackage)
{
    const Scene at = makeScene(400, 8.0);
    ASSERT_FALSE(HasFailure());
    const QStringList arguments{QStringLiteral("update-family"), at.package, at.document};

    // How long a whole run takes: the middle of the last few whole runs, three to
    // begin with, then one every ten rounds, so that the kill times follow the load
    // of the machine as it changes.
    std::vector<qint64> wholeRuns;
    auto runWhole = [&]() -> qint64 {
        QElapsedTimer timer;
        timer.start();
        ChildProcess child;
        if (!child.start(QStringLiteral(ORLABRIX_CLI_PATH), arguments, at.output) || child.wait() != 0)
            return -1;
        wholeRuns.push_back(timer.nsecsElapsed() / 1000);
        if (wholeRuns.size() > 5)
            wholeRuns.erase(wholeRuns.begin());
        return wholeRuns.back();
    };
    auto typicalRun = [&]() {
        std::vector<qint64> sorted = wholeRuns;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(restore(at));
        ASSERT_GT(runWhole(), 0) << readFile(at.output).constData();
        ASSERT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
        ASSERT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
    }

    // Kill times fall in equal slices of 1.1 times the run, one random moment in each
    // slice, so that every phase is hit; the rounds go on until at least 100 kills
    // found the process still running. The seed is fixed so that a failure replays.
    const int slices = 120;
    std::mt19937 random(8);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    int rounds = 0, killed = 0, oldKept = 0, newInPlace = 0, leftBehind = 0, workFolders = 0, newFiles = 0,
        otherFiles = 0;
    while ((rounds < slices || killed < 100) && rounds < 3 * slices) {
        const qint64 runMicroseconds = typicalRun();
        const double share = 1.1 * ((rounds % slices) + within(random)) / slices;
        const auto delay = std::chrono::microseconds(static_cast<qint64>(share * static_cast<double>(runMicroseconds)));
        ++rounds;
        ASSERT_TRUE(restore(at));
        ChildProcess child;
        ASSERT_TRUE(child.start(QStringLiteral(ORLABRIX_CLI_PATH), arguments, at.output));
        std::this_thread::sleep_for(delay);
        if (child.kill())
            ++killed;

        const QString said = verdict(at.package, at.source, at.document);
        ASSERT_TRUE(said == QLatin1String("old") || said == QLatin1String("new"))
            << "round " << rounds << ", killed after " << delay.count() << " us of a " << runMicroseconds
            << " us run: " << qPrintable(said);
        (said == QLatin1String("old") ? oldKept : newInPlace)++;
        const QStringList left = entryNames(at.folder);
        if (left != QStringList{QStringLiteral("package.zip")})
            ++leftBehind;
        for (const QString& name : left) {
            if (isBracedUuid(name))
                ++workFolders;
            else if (name.startsWith(QLatin1String(".orlabrix-")) && name.endsWith(QLatin1String(".partial")))
                ++newFiles;
            else if (name != QLatin1String("package.zip"))
                ++otherFiles;
        }

        // Now and then the next update runs among what the killed one left: it must
        // complete, add nothing, and take none of it for part of the package.
        if (rounds % 10 == 0) {
            ASSERT_GT(runWhole(), 0) << "after round " << rounds << ": " << readFile(at.output).constData();
            ASSERT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new")) << "after round " << rounds;
            EXPECT_EQ(entryNames(at.folder), left) << "after round " << rounds;
        }
    }
    EXPECT_GE(killed, 100) << "the runs ended before they could be killed";
    EXPECT_EQ(workFolders, 0) << "a work folder was left beside the package";
    EXPECT_EQ(otherFiles, 0) << "something other than a new package's file was left beside the package";
    std::cout << "run " << typicalRun() / 1000 << " ms; " << rounds << " rounds, " << killed
              << " killed while running; old package kept " << oldKept << ", new package in place " << newInPlace
              << "; something left beside the package after " << leftBehind << " (" << newFiles
              << " new package files, " << workFolders << " work folders, " << otherFiles << " other files)\n";
    RecordProperty("killed", killed);
    RecordProperty("left_behind", leftBehind);
}
