#include <orlabrix/CipherUtils.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

const std::wstring abcDigest = L"900150983cd24fb0d6963f7d28e17f72";

QString makeFifo(const QString& path)
{
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << qPrintable(path);
    return path;
}

// Releases a reader that waits in open() for a writer of the FIFO at path.
void releaseReaders(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// Each path would keep the digest waiting: for a writer that never comes, or for the
// end of an endless device. The calls run in child processes, all at once, so that a
// fault shows as a timeout rather than a hung suite.
TEST(SpecialFilesMd5, NoDigestAndNoWaitForWhatIsNotARegularFile)
{
    const QString folder = workFolder() + QStringLiteral("/folder");
    QDir().mkpath(folder);
    const QString fifo = makeFifo(workFolder() + QStringLiteral("/fifo"));
    ASSERT_TRUE(QFile::link(fifo, workFolder() + QStringLiteral("/link-to-fifo")));
    const QString paths[] = {
        fifo,
        workFolder() + QStringLiteral("/link-to-fifo"),
        workFolder() + QStringLiteral("//fifo"),
        QStringLiteral("/dev/zero"),
        QStringLiteral("/dev/null"),
        folder + QStringLiteral("/"),
        folder + QStringLiteral("/."),
    };
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString& path : paths) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("md5"), path});
    }
    const QDeadlineTimer deadline(15000);
    for (size_t i = 0; i < children.size(); ++i) {
        QProcess& child = *children[i];
        const bool finished = child.waitForFinished(static_cast<int>(std::max(deadline.remainingTime(), qint64(100))));
        EXPECT_TRUE(finished) << "still digesting " << qPrintable(paths[i]);
        if (!finished) {
            child.kill();
            child.waitForFinished();
            continue;
        }
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(paths[i]);
        EXPECT_EQ(child.exitCode(), 1) << qPrintable(paths[i]);
        EXPECT_TRUE(child.readAllStandardOutput().isEmpty()) << qPrintable(paths[i]);
    }
}

TEST(SpecialFilesMd5, LinksAndOddSpellingsOfARegularFileGiveItsDigest)
{
    const QString file = workFolder() + QStringLiteral("/dir/abc.txt");
    writeFile(file, "abc");
    ASSERT_TRUE(QFile::link(file, workFolder() + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(workFolder() + QStringLiteral("/link"), workFolder() + QStringLiteral("/link-to-link")));
    const QString paths[] = {
        workFolder() + QStringLiteral("/link"),
        workFolder() + QStringLiteral("/link-to-link"),
        workFolder() + QStringLiteral("/dir//abc.txt"),
        workFolder() + QStringLiteral("/dir/./abc.txt"),
        workFolder() + QStringLiteral("/dir/../dir/abc.txt"),
        QStringLiteral("dir/abc.txt"),
    };
    for (const QString& path : paths)
        EXPECT_EQ(CipherUtils::GetFileMd5(wide(path)), abcDigest) << qPrintable(path);
    EXPECT_EQ(CipherUtils::GetFileMd5(wide(file + QStringLiteral("/"))), L"");
}

// A path that turns from a file into a FIFO between a look at it and the open must
// not leave the digest waiting. One thread keeps swapping the two in place; a
// watchdog releases a digest that waits for a writer, and the test then fails.
TEST(SpecialFilesMd5, APathSwappedToAFifoDoesNotBlock)
{
    const QString file = workFolder() + QStringLiteral("/file");
    writeFile(file, "abc");
    const QString fifo = makeFifo(workFolder() + QStringLiteral("/fifo"));
    const QString path = workFolder() + QStringLiteral("/swapped");
    const QByteArray staging = QFile::encodeName(workFolder() + QStringLiteral("/staging"));
    const QByteArray target = QFile::encodeName(path);

    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    std::atomic<bool> released{false};
    std::thread swapper([&] {
        for (bool toFifo = true; !done; toFifo = !toFifo) {
            const QByteArray source = QFile::encodeName(toFifo ? fifo : file);
            if (::link(source.constData(), staging.constData()) == 0)
                ::rename(staging.constData(), target.constData());
        }
    });
    std::thread watchdog([&] {
        int seen = -1;
        int stalledTicks = 0;
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stalledTicks = calls == seen ? stalledTicks + 1 : 0;
            seen = calls;
            // Three seconds without a single call finishing.
            if (stalledTicks >= 30) {
                released = true;
                releaseReaders(fifo);
                stalledTicks = 0;
            }
        }
    });

    int digests = 0;
    for (int i = 0; i < 20000 && !released; ++i) {
        const std::wstring digest = CipherUtils::GetFileMd5(wide(path));
        ++calls;
        if (!digest.empty()) {
            ++digests;
            EXPECT_EQ(digest, abcDigest);
        }
        if (::testing::Test::HasFailure())
            break;
    }
    done = true;
    swapper.join();
    watchdog.join();
    EXPECT_FALSE(released) << "a digest waited for a FIFO's writer";
    EXPECT_GT(digests, 0) << "the file was never found in place";
}
