// Loaded with LD_PRELOAD into a child process, makes one kind of file operation fail
// with EIO, so that the update's handling of errors that no real disk gives on demand
// can be seen. ORLABRIX_FAULT names the kind:
//   fsync-file    fsync or fdatasync of a regular file
//   fsync-folder  fsync of a folder
//   fsync-nth     only the ORLABRIX_FAULT_AFTER-th fsync or fdatasync of a regular file
//   fsync-count   no failure: each fsync or fdatasync of a regular file appends
//                 "flush PATH" to the log, so that a test can choose the one to fail
//   write-beside  a write (write, pwrite) to a file directly in the folder
//                 ORLABRIX_FAULT_FOLDER (the package's), other than ORLABRIX_FAULT_TARGET
//                 (the package itself)
//   rename-over   a rename onto ORLABRIX_FAULT_TARGET: rename, renameat or renameat2
//                 (an exchange too), whether the name is a path or relative to a
//                 folder's descriptor
//   pause-read    no failure: the ORLABRIX_FAULT_AFTER-th read (fread, pread) from
//                 ORLABRIX_FAULT_TARGET (also once another file has taken its path)
//                 creates the file ORLABRIX_FAULT_PAUSED and waits until
//                 ORLABRIX_FAULT_RESUME exists, so that a test can change the package at
//                 that very point of the read
//   pause-write   no failure: the ORLABRIX_FAULT_AFTER-th write that write-beside would
//                 fail (one of the new package's) waits as pause-read does
//   pause-flush   no failure: the ORLABRIX_FAULT_AFTER-th fsync or fdatasync of a
//                 regular file (the new package's, before it is moved into place)
//                 waits as pause-read does
//   pause-rename  no failure: the ORLABRIX_FAULT_AFTER-th rename onto
//                 ORLABRIX_FAULT_TARGET, as rename-over finds them, waits as pause-read
//                 does before it is made
//   pause-exchange  no failure: with ORLABRIX_FAULT_NO_EXCHANGE=1, the refusal of the
//                 ORLABRIX_FAULT_AFTER-th exchange waits as pause-read does before it is
//                 given, so that a test can change the package as the update falls back
//   pause-exchanged  no failure: once the ORLABRIX_FAULT_AFTER-th exchange onto
//                 ORLABRIX_FAULT_TARGET is made, waits as pause-read does, so that a
//                 test can change the package between the exchange and the looks after
//   pause-close   no failure: the ORLABRIX_FAULT_AFTER-th close of ORLABRIX_FAULT_TARGET
//                 (a document, say, once it is read) waits as pause-read does
// Beside any of these, ORLABRIX_FAULT_NO_EXCHANGE=1 makes renameat2 refuse to exchange
// (EINVAL) before any of them sees it, as file systems that cannot do it do.
// Each failure made appends a line to the file ORLABRIX_FAULT_LOG, and so does each
// read from the target under pause-read ("fread" or "pread") and each write beside it
// under pause-write ("write" or "pwrite"), so that a run with ORLABRIX_FAULT_AFTER=0
// counts them.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

bool faultIs(const char* kind)
{
    const char* fault = std::getenv("ORLABRIX_FAULT");
    return fault && std::strcmp(fault, kind) == 0;
}

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void record(const char* what)
{
    const char* log = std::getenv("ORLABRIX_FAULT_LOG");
    if (!log)
        return;
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write a line, so that the lines of several threads never mix.
    char line[PATH_MAX + 32];
    const int length = std::snprintf(line, sizeof line, "%s\n", what);
    static auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (length > 0)
        realWrite(fd, line, std::min(static_cast<size_t>(length), sizeof line - 1));
    ::close(fd);
}

int failWith(const char* what)
{
    record(what);
    errno = EIO;
    return -1;
}

bool isKind(int fd, mode_t kind)
{
    struct stat s;
    return ::fstat(fd, &s) == 0 && (s.st_mode & S_IFMT) == kind;
}

// The path that fd was opened by, as the kernel tells it.
bool pathOf(int fd, char (&path)[PATH_MAX])
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return true;
}

// Whether fd is a file directly in ORLABRIX_FAULT_FOLDER other than the target.
bool isBeside(int fd)
{
    const char* folder = std::getenv("ORLABRIX_FAULT_FOLDER");
    const char* target = std::getenv("ORLABRIX_FAULT_TARGET");
    char path[PATH_MAX];
    if (!folder || !isKind(fd, S_IFREG) || !pathOf(fd, path))
        return false;
    const char* slash = std::strrchr(path, '/');
    if (!slash || static_cast<size_t>(slash - path) != std::strlen(folder)
        || std::strncmp(path, folder, std::strlen(folder)) != 0)
        return false;
    return !target || std::strcmp(path, target) != 0;
}

// Whether fd reads ORLABRIX_FAULT_TARGET, or the file that stood there before it was
// replaced or removed ("(deleted)" follows its name then).
bool readsTarget(int fd)
{
    const char* target = std::getenv("ORLABRIX_FAULT_TARGET");
    char path[PATH_MAX];
    if (!target || fd < 0 || !pathOf(fd, path))
        return false;
    const size_t size = std::strlen(target);
    return std::strncmp(path, target, size) == 0 && (path[size] == '\0' || std::strcmp(path + size, " (deleted)") == 0);
}

// Blocks the calling thread until the test lets it go on, a minute at the most.
void pauseForTheTest()
{
    const char* paused = std::getenv("ORLABRIX_FAULT_PAUSED");
    const char* resume = std::getenv("ORLABRIX_FAULT_RESUME");
    if (!paused || !resume)
        return;
    record("pause");
    const int fd = ::open(paused, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    const struct timespec millisecond = {0, 1000000};
    for (int waited = 0; waited < 60000 && ::access(resume, F_OK) != 0; ++waited)
        ::nanosleep(&millisecond, nullptr);
}

// Counts the flushes of regular files, and logs them under fsync-count.
bool isNthFlush(int fd)
{
    if (!isKind(fd, S_IFREG) || !(faultIs("fsync-nth") || faultIs("fsync-count")))
        return false;
    static std::atomic<long> flushes{0};
    const long count = ++flushes;
    if (faultIs("fsync-count")) {
        char path[PATH_MAX];
        char line[PATH_MAX + 16];
        std::snprintf(line, sizeof line, "flush %s", pathOf(fd, path) ? path : "?");
        record(line);
        return false;
    }
    const char* after = std::getenv("ORLABRIX_FAULT_AFTER");
    return after && count == std::atol(after);
}

bool failsFlush(int fd)
{
    return (faultIs("fsync-file") && isKind(fd, S_IFREG)) || (faultIs("fsync-folder") && isKind(fd, S_IFDIR))
           || isNthFlush(fd);
}

void pauseAtFlush(int fd)
{
    static std::atomic<long> flushes{0};
    const char* after = std::getenv("ORLABRIX_FAULT_AFTER");
    if (faultIs("pause-flush") && isKind(fd, S_IFREG) && after && ++flushes == std::atol(after))
        pauseForTheTest();
}

// The path that name stands for: as given where it is absolute or relative to the
// working directory, else below the folder open as the descriptor folder.
bool pathIn(int folder, const char* name, char (&path)[PATH_MAX])
{
    if (name[0] == '/' || folder == AT_FDCWD) {
        std::snprintf(path, sizeof path, "%s", name);
        return true;
    }
    char above[PATH_MAX];
    if (!pathOf(folder, above))
        return false;
    return std::snprintf(path, sizeof path, "%s/%s", above, name) < static_cast<int>(sizeof path);
}

bool namesTarget(int folder, const char* to)
{
    const char* target = std::getenv("ORLABRIX_FAULT_TARGET");
    char path[PATH_MAX];
    if (!target || !pathIn(folder, to, path))
        return false;
    char resolved[PATH_MAX];
    return std::strcmp(path, target) == 0 || (::realpath(path, resolved) && std::strcmp(resolved, target) == 0);
}

// Whether a rename onto to must fail; pauses first where the test asks for it.
bool isOntoTarget(int folder, const char* to)
{
    if (faultIs("pause-rename") && namesTarget(folder, to)) {
        static std::atomic<long> renames{0};
        const char* after = std::getenv("ORLABRIX_FAULT_AFTER");
        if (after && ++renames == std::atol(after))
            pauseForTheTest();
        return false;
    }
    return faultIs("rename-over") && namesTarget(folder, to);
}

// Logs a read of the target under pause-read, and pauses at the chosen one.
void seeRead(int fd, const char* what)
{
    if (!faultIs("pause-read") || !readsTarget(fd))
        return;
    record(what);
    static std::atomic<long> reads{0};
    const char* after = std::getenv("ORLABRIX_FAULT_AFTER");
    if (after && ++reads == std::atol(after))
        pauseForTheTest();
}

// Whether a write to fd must fail; under pause-write logs it, and pauses at the
// chosen one.
bool failsWrite(int fd, const char* what)
{
    if (faultIs("pause-write") && isBeside(fd)) {
        record(what);
        static std::atomic<long> writes{0};
        const char* after = std::getenv("ORLABRIX_FAULT_AFTER");
        if (after && ++writes == std::atol(after))
            pauseForTheTest();
        return false;
    }
    return faultIs("write-beside") && isBeside(fd);
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static auto next = real<int (*)(int)>("fsync");
    pauseAtFlush(fd);
    return failsFlush(fd) ? failWith("fsync") : next(fd);
}

int fdatasync(int fd)
{
    static auto next = real<int (*)(int)>("fdatasync");
    pauseAtFlush(fd);
    return failsFlush(fd) ? failWith("fdatasync") : next(fd);
}

ssize_t write(int fd, const void* data, size_t length)
{
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (failsWrite(fd, "write"))
        return failWith("write");
    return next(fd, data, length);
}

ssize_t pwrite(int fd, const void* data, size_t length, off_t offset)
{
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (failsWrite(fd, "pwrite"))
        return failWith("pwrite");
    return next(fd, data, length, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t length, off64_t offset)
{
    static auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (failsWrite(fd, "pwrite"))
        return failWith("pwrite64");
    return next(fd, data, length, offset);
}

size_t fread(void* data, size_t size, size_t count, FILE* stream)
{
    static auto next = real<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
    seeRead(::fileno(stream), "fread");
    return next(data, size, count, stream);
}

ssize_t pread(int fd, void* data, size_t length, off_t offset)
{
    static auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    seeRead(fd, "pread");
    return next(fd, data, length, offset);
}

ssize_t pread64(int fd, void* data, size_t length, off64_t offset)
{
    static auto next = real<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    seeRead(fd, "pread");
    return next(fd, data, length, offset);
}

int close(int fd)
{
    static auto next = real<int (*)(int)>("close");
    if (faultIs("pause-close") && readsTarget(fd)) {
        static std::atomic<long> closes{0};
        const char* after = std::getenv("ORLABRIX_FAULT_AFTER");
        if (after && ++closes == std::atol(after))
            pauseForTheTest();
    }
    return next(fd);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    // Such a file system refuses before anything else, so that the fallback's rename
    // is the first that the other kinds see.
    const char* noExchange = std::getenv("ORLABRIX_FAULT_NO_EXCHANGE");
    if (noExchange && std::strcmp(noExchange, "1") == 0 && (flags & RENAME_EXCHANGE)) {
        static std::atomic<long> exchanges{0};
        const char* after = std::getenv("ORLABRIX_FAULT_AFTER");
        if (faultIs("pause-exchange") && after && ++exchanges == std::atol(after))
            pauseForTheTest();
        errno = EINVAL;
        return -1;
    }
    if (isOntoTarget(toFolder, to))
        return failWith("renameat2");
    const int result = next(fromFolder, from, toFolder, to, flags);
    if (result == 0 && (flags & RENAME_EXCHANGE) && faultIs("pause-exchanged") && namesTarget(toFolder, to)) {
        static std::atomic<long> exchanges{0};
        const char* after = std::getenv("ORLABRIX_FAULT_AFTER");
        if (after && ++exchanges == std::atol(after))
            pauseForTheTest();
    }
    return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    if (isOntoTarget(toFolder, to))
        return failWith("renameat");
    return next(fromFolder, from, toFolder, to);
}

int rename(const char* from, const char* to)
{
    static auto next = real<int (*)(const char*, const char*)>("rename");
    if (isOntoTarget(AT_FDCWD, to))
        return failWith("rename");
    return next(from, to);
}

} // extern "C"
