/*
 * Gives the standard streams their Unix behaviour: main fills closed descriptors before it does
 * anything else, and writeText flushes what it is given so that a failure shows in its return
 * value.
 */
#include "platform/Console.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace orlabrix::cli {

// Unix streams never translate line ends.
void useBinaryStandardStreams() {}

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

bool standardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

bool writeText(std::FILE* stream, const QByteArray& utf8)
{
    const auto size = static_cast<std::size_t>(utf8.size());
    if (size > 0 && std::fwrite(utf8.constData(), 1, size, stream) != size)
        return false;
    // The error flag of a stream stays set, so after one failed write later calls return false
    // too.
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

void reserveStandardDescriptors()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is taken, which is fd: the ones below are open by now.
        ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    }
}

std::vector<UndecodableWord> undecodableArguments(int argc, char* argv[])
{
    std::vector<UndecodableWord> found;
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        // Bytes that do not survive decoding and encoding again are reported; the index leaves out
        // the program name, so argv[3] is word 2.
        if (QString::fromLocal8Bit(raw).toLocal8Bit() != raw)
            found.push_back({i - 1, raw});
    }
    return found;
}

} // namespace orlabrix::cli
