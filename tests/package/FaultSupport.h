#ifndef ORLABRIX_TESTS_FAULTSUPPORT_H
#define ORLABRIX_TESTS_FAULTSUPPORT_H

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

namespace orlabrix::test {

// Moves this test process into a mount namespace of its own whose mounts do not
// propagate back, so that whatever it mounts disappears when it ends, however it ends.
// False (with the reason) where that is not allowed.
bool enterPrivateMountNamespace(QString* why);

// Bytes and inodes in use and free for this process on the file system holding path.
struct FileSystemUse
{
    qint64 bytes = -1;
    qint64 inodes = -1;
    qint64 freeBytes = -1;
    qint64 freeInodes = -1;
    qint64 blockSize = -1;
};
FileSystemUse fileSystemUse(const QString& path);

// Creates a file at path holding `bytes` allocated bytes (posix_fallocate), to take
// room on its file system; false when there is not that much room.
bool allocateFile(const QString& path, qint64 bytes);

// Takes up the room (bytes, or inodes) of the file system holding folder with files
// made in folder until no more than `left` is free; what is then free, or -1.
qint64 fillFileSystem(const QString& folder, bool inodes, qint64 left);

// Leaves this process only `left` free file descriptors for as long as the object
// lives: the soft limit is lowered and the rest taken up by copies of one descriptor.
class FileDescriptorSqueeze
{
public:
    explicit FileDescriptorSqueeze(int left);
    ~FileDescriptorSqueeze();
    FileDescriptorSqueeze(const FileDescriptorSqueeze&) = delete;
    FileDescriptorSqueeze& operator=(const FileDescriptorSqueeze&) = delete;

    // False when the limit could not be lowered or not enough descriptors were taken.
    bool active() const { return m_active; }

private:
    std::vector<int> m_taken;
    unsigned long long m_softLimit = 0;
    bool m_lowered = false;
    bool m_active = false;
};

// Resource limits for a child process (-1 leaves a limit as it is) and variables
// ("NAME=value") that its environment has beside this process's.
struct ChildLimits
{
    qint64 fileSize = -1;        // RLIMIT_FSIZE, with SIGXFSZ ignored unless fileSizeSignal
    bool fileSizeSignal = false; // SIGXFSZ left at its default: the child must deal with it
    qint64 addressSpace = -1;    // RLIMIT_AS
    QStringList environment;
};

// A program run as a child process with its standard output and error sent to a file.
// With a file size limit, SIGXFSZ is ignored in the child, so a write past the limit
// fails with EFBIG instead of ending the process.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // With errorsPath, the standard error goes to that file instead.
    bool start(const QString& program, const QStringList& arguments, const QString& outputPath,
               ChildLimits limits = ChildLimits(), const QString& errorsPath = QString());
    // Waits for the end: the exit code, or -1 when a signal ended the child.
    int wait();
    // True once the child has ended (wait then returns at once).
    bool hasEnded();
    // Ends the child with SIGKILL unless it has ended already; true when the kill
    // ended it (it was still running).
    bool kill();
    // Sends the child a signal unless it has been waited for; true when sent.
    bool sendSignal(int signal);
    // Once it has ended: the signal that ended the child, 0 when it exited.
    int endingSignal() const;
    // The bytes the child has read so far by calls of the system (rchar in
    // /proc/PID/io), -1 where that cannot be told.
    qint64 bytesRead() const;

private:
    pid_t m_pid = -1;
    int m_status = 0;
};

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_FAULTSUPPORT_H
