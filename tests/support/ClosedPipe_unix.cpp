/*
 * Starts a program with posix_spawn on a pipe whose reading end is already closed, waits for it
 * and translates its wait status into a ClosedPipeRun. A step that fails before the program runs
 * is reported through notRun instead, with the exit code left at -1.
 */
#include "support/ClosedPipe.h"

#include "support/TestSupport.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orlabrix::test {

namespace {

// Takes the reason from errno, so a call that reports its error differently has to store it there
// first.
ClosedPipeRun notRun(const char* step)
{
    ClosedPipeRun run;
    run.ending =
        QStringLiteral("not run: %1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
    return run;
}

} // namespace

ClosedPipeRun runIntoClosedPipe(const QString& program, const QStringList& arguments, ErrorsTo errorsTo)
{
    int ends[2];
    // Close-on-exec keeps the original descriptors out of the program; the copies made by dup2
    // below do not carry the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return notRun("pipe2");
    ::close(ends[0]);
    const QString errorFile = workFolder() + QStringLiteral("/closed-pipe-errors.txt");
    int errorDescriptor = ends[1];
    if (errorsTo == ErrorsTo::File) {
        errorDescriptor =
            ::open(QFile::encodeName(errorFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (errorDescriptor < 0) {
            ::close(ends[1]);
            return notRun("open");
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errorDescriptor, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec, and the program's write would then fail with
    // EPIPE instead of raising the default SIGPIPE.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // Owns the bytes that argv points into, so it has to outlive the spawn call.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Does not search PATH, so program has to be a path to the file.
    const int spawned = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (errorDescriptor != ends[1])
        ::close(errorDescriptor);
    if (spawned != 0) {
        // posix_spawn returns its error number, while notRun reads errno.
        errno = spawned;
        return notRun("posix_spawn");
    }
    int status = 0;
    // A signal handled by the test can interrupt the wait, which is then simply repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ClosedPipeRun run;
    // Read after the program has ended, when its messages are all in the file.
    if (errorsTo == ErrorsTo::File)
        run.errors = readFile(errorFile);
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
        run.ending = QStringLiteral("exited with code %1").arg(run.exitCode);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
        run.ending =
            QStringLiteral("ended by signal %1 (%2)").arg(run.signal).arg(QLatin1String(strsignal(run.signal)));
    }
    return run;
}

} // namespace orlabrix::test
