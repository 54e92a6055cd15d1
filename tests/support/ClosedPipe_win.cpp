/*
 * Starts a program with CreateProcessW on a pipe whose reading end is already closed, waits for it
 * and reports its exit code in a ClosedPipeRun. Standard input is the NUL device, and standard
 * error goes to a file or to the same pipe. A step that fails before the program runs is reported
 * through notRun, with the exit code left at -1.
 */
#include "support/ClosedPipe.h"

#include "support/TestSupport.h"

#include <QDir>

#include <windows.h>

namespace orlabrix::test {

namespace {

// Reads the thread's last error, so it has to be called before another API call replaces it.
ClosedPipeRun notRun(const char* step)
{
    ClosedPipeRun run;
    run.ending = QStringLiteral("not run: %1 failed with error %2").arg(QLatin1String(step)).arg(GetLastError());
    return run;
}

// One word of a command line as the C runtime splits it again: in quotes, with the
// backslashes before a quote (and before the closing one) doubled.
QString commandLineWord(const QString& word)
{
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : word) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 2 * 1 + 1 = 3, two for itself and one for the
        // quote. Before another character it stays single.
        quoted += QString(c == QLatin1Char('"') ? 2 * backslashes + 1 : backslashes, QLatin1Char('\\'));
        quoted += c;
        backslashes = 0;
    }
    // A word ending in one backslash gets two, so that the closing quote still closes. An empty
    // word becomes a pair of quotes and is not lost.
    return quoted + QString(2 * backslashes, QLatin1Char('\\')) + QLatin1Char('"');
}

} // namespace

ClosedPipeRun runIntoClosedPipe(const QString& program, const QStringList& arguments, ErrorsTo errorsTo)
{
    // TRUE makes the handles inheritable, which the child needs in order to use them.
    SECURITY_ATTRIBUTES inherited = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0))
        return notRun("CreatePipe");
    // Closed before the start, since the child would otherwise inherit this end as well and the
    // pipe would still have a reader.
    CloseHandle(readEnd);
    const QString errorFile = workFolder() + QStringLiteral("/closed-pipe-errors.txt");
    HANDLE errors = writeEnd;
    if (errorsTo == ErrorsTo::File) {
        errors =
            CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(errorFile).utf16()), GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (errors == INVALID_HANDLE_VALUE) {
            CloseHandle(writeEnd);
            return notRun("CreateFileW");
        }
    }
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // Without this flag the three handles below are ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = errors;
    QString commandLine = commandLineWord(QDir::toNativeSeparators(program));
    for (const QString& argument : arguments)
        commandLine += QLatin1Char(' ') + commandLineWord(argument);
    // CreateProcessW may write to the command line, so it needs a buffer of its own that can be
    // changed.
    std::wstring line = commandLine.toStdWString();
    PROCESS_INFORMATION process = {};
    // With no application name the program is taken from the first word, whose quotes keep a path
    // with spaces together.
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    // Saved at once because the CloseHandle calls below may change it; it is put back for notRun.
    const DWORD startError = GetLastError();
    CloseHandle(writeEnd);
    // Where both outputs share the pipe there is one handle, which must not be closed twice.
    if (errors != writeEnd)
        CloseHandle(errors);
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (!started) {
        SetLastError(startError);
        return notRun("CreateProcessW");
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    ClosedPipeRun run;
    run.exitCode = static_cast<int>(code);
    run.ending = QStringLiteral("exited with code %1").arg(code);
    // The wait is over by now, so the file holds all that the program wrote.
    if (errorsTo == ErrorsTo::File)
        run.errors = readFile(errorFile);
    return run;
}

} // namespace orlabrix::test
