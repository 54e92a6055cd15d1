// An update meets a package whose lock another program holds (flock(1), as another
// update would): it waits for as long as it takes, or as long as it is told, then
// fails with package_busy; the cancellation flag, and in the command line a signal,
// end the wait at once; on a terminal the command says why it waits. Whatever ends
// the wait, the package is as it was and nothing is left beside it.
#include "package/UpdateChild.h"
#include "package/UpdateFault.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/Cancellation.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <memory>
#include <csignal>
#include <thread>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

using Failure = KraZipUtils::UpdateFailure;

// Another program holding the package's lock (flock, as flock(1) takes it) for as long
// as the object lives, or for the seconds given; one process, so that its end lets
// the lock go.
class HeldLock
{
public:
    explicit HeldLock(const QString& package, double seconds = 120)
    {
        static const char hold[] =
            "import fcntl, sys, time\n"
            "with open(sys.argv[1], 'rb') as package:\n"
            "    fcntl.flock(package, fcntl.LOCK_EX)\n"
            "    print('held', flush=True)\n"
            "    time.sleep(float(sys.argv[2]))\n";
        const QString said = sandboxRoot() + QStringLiteral("/holder.txt");
        QFile::remove(said);
        if (!m_holder.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                            {QStringLiteral("-c"), QLatin1String(hold), package, QString::number(seconds)}, said))
            return;
        for (int i = 0; i < 10000 && !m_holder.hasEnded() && !m_held; ++i) {
            m_held = readFile(said).startsWith("held");
            if (!m_held)
                QThread::msleep(1);
        }
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        m_holder.kill();
        m_holder.wait();
    }

private:
    ChildProcess m_holder;
    bool m_held = false;
};

// The library's update on a thread of its own, with a cancellation flag of its own.
struct Waiter
{
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<int> toldWaiting{0};
    bool updated = false;
    KraZipUtils::UpdateReport report;
    std::thread thread;

    void start(const QString& package, const QString& document, long long waitMilliseconds)
    {
        thread = std::thread([this, package, document, waitMilliseconds] {
            Cancellation::SetCancellationFlag(&cancel);
            KraZipUtils::UpdateOptions options;
            options.lockWaitMilliseconds = waitMilliseconds;
            options.waiting = [](void* context) { ++static_cast<Waiter*>(context)->toldWaiting; };
            options.waitingContext = this;
            updated = KraZipUtils::UpdateFamilyParameterXml(wide(package), wide(document), options, report);
            Cancellation::SetCancellationFlag(nullptr);
            done = true;
        });
    }
    // Whether it ended within a minute; joined either way, the flag raised first.
    bool endsSoon()
    {
        for (int i = 0; i < 60000 && !done; ++i)
            QThread::msleep(1);
        const bool ended = done;
        cancel = true;
        thread.join();
        return ended;
    }
};

} // namespace

// A small scene whose package another program holds locked from the start of the test.
class HeldPackage : public UpdateFaultScene
{
protected:
    HeldPackage() : UpdateFaultScene(20, 0.2) {}
    void SetUp() override
    {
        UpdateFaultScene::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        ASSERT_TRUE(restore(m_scene));
        before = pictureOf(m_scene.package);
        lock = std::make_unique<HeldLock>(m_scene.package);
        if (!lock->held())
            GTEST_SKIP() << "the package's lock could not be taken by another process";
    }

    const Scene& at = m_scene;
    Picture before;
    std::unique_ptr<HeldLock> lock;
};

// Held by another program: a wait of 300 ms, or none at all, ends in package_busy; a
// raised cancellation flag ends an unbounded wait in cancelled; a lock let go after a
// while lets the unbounded wait go on to the update, having told the caller once that
// it waits.
TEST_F(HeldPackage, AWaitForAnotherUpdateEndsAsAsked)
{

    for (const long long wait : {300LL, 0LL}) {
        SCOPED_TRACE(wait);
        Waiter waiter;
        waiter.start(at.package, at.document, wait);
        ASSERT_TRUE(waiter.endsSoon()) << "a bounded wait did not end";
        EXPECT_FALSE(waiter.updated);
        EXPECT_EQ(waiter.report.failure, Failure::PackageBusy);
        EXPECT_EQ(qt(waiter.report.subject), canonical(at.package));
        EXPECT_EQ(waiter.toldWaiting, 0);
        expectUnchanged(at.package, before);
    }

    Waiter cancelled;
    cancelled.start(at.package, at.document, -1);
    QThread::msleep(300);
    EXPECT_FALSE(cancelled.done) << "did not wait";
    cancelled.cancel = true;
    ASSERT_TRUE(cancelled.endsSoon()) << "the flag did not end the wait";
    EXPECT_EQ(cancelled.report.failure, Failure::Cancelled);
    expectUnchanged(at.package, before);

    Waiter patient;
    patient.start(at.package, at.document, -1);
    QThread::msleep(1800);
    EXPECT_FALSE(patient.done) << "did not wait";
    lock->release();
    ASSERT_TRUE(patient.endsSoon());
    EXPECT_TRUE(patient.updated) << KraZipUtils::UpdateFailureCode(patient.report.failure);
    EXPECT_EQ(patient.toldWaiting, 1);
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
    EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
}

// The command waiting for the lock ends by SIGTERM, SIGINT or SIGHUP as soon as it
// comes, as it would without the wait; --wait bounds the wait (package_busy), and
// takes only a number of seconds.
TEST_F(HeldPackage, TheCommandsWaitEndsByASignalOrItsBound)
{
    const QString output = sandboxRoot() + QStringLiteral("/output.txt");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ChildProcess command;
        ASSERT_TRUE(command.start(QStringLiteral(ORLABRIX_CLI_PATH),
                                  {QStringLiteral("update-family"), at.package, at.document}, output));
        QThread::msleep(300);
        ASSERT_FALSE(command.hasEnded()) << readFile(output).constData();
        ASSERT_TRUE(command.sendSignal(signal));
        bool ended = false;
        for (int i = 0; i < 10000 && !ended; ++i) {
            ended = command.hasEnded();
            if (!ended)
                QThread::msleep(1);
        }
        EXPECT_TRUE(ended) << "the signal did not end the wait";
        command.kill();
        command.wait();
        EXPECT_EQ(command.endingSignal(), signal);
        EXPECT_EQ(readFile(output), QByteArray());
        expectUnchanged(at.package, before);
    }

    QByteArray json;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                         {QStringLiteral("update-family"), QStringLiteral("--json"), QStringLiteral("--wait"),
                          QStringLiteral("0.3"), at.package, at.document},
                         &json),
              1);
    EXPECT_TRUE(json.contains("\"reason\":\"package_busy\"")) << json.constData();
    expectUnchanged(at.package, before);
    for (const char* bad : {"-1", "soon", "nan", "1e12", ""}) {
        SCOPED_TRACE(bad);
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                             {QStringLiteral("update-family"), QStringLiteral("--wait"), QLatin1String(bad), at.package,
                              at.document},
                             nullptr, &errors),
                  2);
        EXPECT_TRUE(errors.contains("--wait takes a number of seconds")) << errors.constData();
    }
    expectUnchanged(at.package, before);
}

// On a terminal the command says, after about a second, what it waits for, then does
// the update once the lock is let go; with standard error in a file it says nothing.
TEST_F(UpdateFault, OnATerminalTheCommandSaysItWaits)
{
    const Scene at = makeScene(20, 0.2);
    ASSERT_FALSE(HasFailure());
    // Standard error on a terminal of its own (a pseudo-terminal), read to its end.
    static const char onTerminal[] =
        "import os, pty, subprocess, sys\n"
        "master, slave = pty.openpty()\n"
        "child = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL,\n"
        "                         stdout=subprocess.DEVNULL, stderr=slave)\n"
        "os.close(slave)\n"
        "said = b''\n"
        "while True:\n"
        "    try:\n"
        "        piece = os.read(master, 4096)\n"
        "    except OSError:\n"
        "        break\n"
        "    if not piece:\n"
        "        break\n"
        "    said += piece\n"
        "sys.stdout.buffer.write(said)\n"
        "sys.exit(child.wait())\n";
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "on a terminal" : "in a file");
        ASSERT_TRUE(restore(at));
        HeldLock lock(at.package, 2.5);
        if (!lock.held())
            GTEST_SKIP() << "the package's lock could not be taken by another process";
        QByteArray said;
        int status = -1;
        if (terminal) {
            status = runProgram(QStringLiteral("python3"),
                                {QStringLiteral("-c"), QLatin1String(onTerminal), QStringLiteral(ORLABRIX_CLI_PATH),
                                 QStringLiteral("update-family"), at.package, at.document},
                                &said);
        } else {
            status = runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                                {QStringLiteral("update-family"), at.package, at.document}, nullptr, &said);
        }
        EXPECT_EQ(status, 0) << said.constData();
        const QByteArray line = "orlabrix: waiting for another update of '" + at.package.toUtf8() + "' to end";
        EXPECT_EQ(said.trimmed(), terminal ? line : QByteArray());
        EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
    }
}
