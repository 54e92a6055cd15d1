#include "platform/Console.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace orlabrix::cli {

// In text mode the C runtime would turn every LF written into CR LF, every CR LF read
// into LF, and end the input at the first Ctrl-Z.
void useBinaryStandardStreams()
{
    for (FILE* stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
}

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

namespace {

// The console behind a stream, or null for a pipe, a file or a closed stream.
HANDLE consoleOf(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

} // namespace

bool standardOutputIsTerminal()
{
    return consoleOf(stdout) != nullptr;
}

bool writeText(std::FILE* stream, const QByteArray& utf8)
{
    const HANDLE console = consoleOf(stream);
    if (!console) {
        const auto size = static_cast<std::size_t>(utf8.size());
        if (size > 0 && std::fwrite(utf8.constData(), 1, size, stream) != size)
            return false;
        return std::fflush(stream) == 0 && !std::ferror(stream);
    }
    // Whatever the stream still holds goes first, in its order.
    if (std::fflush(stream) != 0)
        return false;
    const QString text = QString::fromUtf8(utf8);
    const auto* at = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        // The console takes a bounded number of characters a call.
        auto chunk = static_cast<DWORD>(std::min<qsizetype>(left, 8192));
        if (chunk < left && QChar::isHighSurrogate(at[chunk - 1]))
            --chunk; // a pair goes whole
        DWORD written = 0;
        if (!WriteConsoleW(console, at, chunk, &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

// The C runtime gives a process without a console invalid standard handles of its
// own, which fail every transfer already.
void reserveStandardDescriptors() {}

// Qt takes the arguments from the wide command line, which carries every name.
std::vector<UndecodableWord> undecodableArguments(int, char*[])
{
    return {};
}

} // namespace orlabrix::cli
