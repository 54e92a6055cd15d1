#include "FaultSupport.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orlabrix::test {

bool enterPrivateMountNamespace(QString* why)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        *why = QStringLiteral("unshare(CLONE_NEWNS): %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The copied mounts keep their shared propagation unless made private.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = QStringLiteral("making / private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

FileSystemUse fileSystemUse(const QString& path)
{
    FileSystemUse use;
    struct statvfs s;
    if (::statvfs(QFile::encodeName(path).constData(), &s) != 0)
        return use;
    use.blockSize = static_cast<qint64>(s.f_frsize);
    use.bytes = static_cast<qint64>(s.f_blocks - s.f_bfree) * use.blockSize;
    use.inodes = static_cast<qint64>(s.f_files - s.f_ffree);
    use.freeBytes = static_cast<qint64>(s.f_bavail) * use.blockSize;
    use.freeInodes = static_cast<qint64>(s.f_favail);
    return use;
}

bool allocateFile(const QString& path, qint64 bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool allocated = bytes <= 0 || ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) == 0;
    return ::close(fd) == 0 && allocated;
}

qint64 fillFileSystem(const QString& folder, bool inodes, qint64 left)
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

FileDescriptorSqueeze::FileDescriptorSqueeze(int left)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    m_softLimit = limit.rlim_cur;
    // A low limit keeps the number of copies small whatever the system allows.
    struct rlimit lower = limit;
    lower.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    if (::setrlimit(RLIMIT_NOFILE, &lower) != 0)
        return;
    m_lowered = true;
    for (;;) {
        const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            break;
        m_taken.push_back(fd);
    }
    if (errno != EMFILE || static_cast<int>(m_taken.size()) < left)
        return;
    for (int i = 0; i < left; ++i) {
        ::close(m_taken.back());
        m_taken.pop_back();
    }
    m_active = true;
}

FileDescriptorSqueeze::~FileDescriptorSqueeze()
{
    for (const int fd : m_taken)
        ::close(fd);
    if (m_lowered) {
        struct rlimit limit;
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = static_cast<rlim_t>(m_softLimit);
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        kill();
    }
}

namespace {

bool setLimit(int resource, qint64 value)
{
    struct rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(value);
    limit.rlim_max = static_cast<rlim_t>(value);
    return ::setrlimit(resource, &limit) == 0;
}

} // namespace

bool ChildProcess::start(const QString& program, const QStringList& arguments, const QString& outputPath,
                         ChildLimits limits, const QString& errorsPath)
{
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls may run.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    const QByteArray output = QFile::encodeName(outputPath);
    const QByteArray errors = QFile::encodeName(errorsPath);
    // The added variables come first: getenv takes the first of a name.
    std::vector<QByteArray> variables;
    for (const QString& variable : limits.environment)
        variables.push_back(QFile::encodeName(variable));
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    for (char** entry = environ; *entry; ++entry)
        envp.push_back(*entry);
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int fd = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            ::_exit(126);
        ::dup2(fd, STDOUT_FILENO);
        const int errorsFd =
            errors.isEmpty() ? fd : ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (errorsFd < 0)
            ::_exit(126);
        ::dup2(errorsFd, STDERR_FILENO);
        const int input = ::open("/dev/null", O_RDONLY);
        if (input >= 0)
            ::dup2(input, STDIN_FILENO);
        // Whatever the test runner ignores or blocks, the signals that end a
        // process reach the child as they would from a shell.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (limits.fileSize >= 0) {
            ::signal(SIGXFSZ, limits.fileSizeSignal ? SIG_DFL : SIG_IGN);
            if (!setLimit(RLIMIT_FSIZE, limits.fileSize))
                ::_exit(126);
        }
        if (limits.addressSpace >= 0 && !setLimit(RLIMIT_AS, limits.addressSpace))
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    m_pid = pid;
    return true;
}

int ChildProcess::wait()
{
    if (m_pid > 0) {
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool ChildProcess::hasEnded()
{
    if (m_pid <= 0)
        return true;
    pid_t ended = -1;
    do {
        ended = ::waitpid(m_pid, &m_status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == m_pid)
        m_pid = -1;
    return m_pid <= 0;
}

bool ChildProcess::kill()
{
    if (m_pid <= 0)
        return false;
    // A child that has ended stays a zombie until it is waited for, so its id
    // cannot have passed to another process yet.
    ::kill(m_pid, SIGKILL);
    wait();
    return WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGKILL;
}

bool ChildProcess::sendSignal(int signal)
{
    return m_pid > 0 && ::kill(m_pid, signal) == 0;
}

int ChildProcess::endingSignal() const
{
    return m_pid <= 0 && WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0;
}

qint64 ChildProcess::bytesRead() const
{
    if (m_pid <= 0)
        return -1;
    QFile io(QStringLiteral("/proc/%1/io").arg(m_pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar: "))
            return line.mid(7).trimmed().toLongLong();
    }
    return -1;
}

} // namespace orlabrix::test
