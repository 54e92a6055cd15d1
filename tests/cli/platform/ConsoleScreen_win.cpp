// Runs a program with its standard output and error on the console that this helper
// runs in, then writes what the console's screen holds, as the characters the console
// stores, to a file: one line a row, its trailing blanks dropped, in UTF-8. Exits with
// the program's status. The test starts it inside a pseudo console.
//
//   console-screen OUTPUT PROGRAM [ARGUMENT...]
#include <windows.h>

#include <string>

namespace {

// The words from from on as one command line, each in quotes.
std::wstring programLine(int argc, wchar_t* argv[], int from)
{
    std::wstring line;
    for (int i = from; i < argc; ++i)
        line += (line.empty() ? L"\"" : L" \"") + std::wstring(argv[i]) + L"\"";
    return line;
}

std::string utf8(const std::wstring& text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc < 3)
        return 120;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherited, OPEN_EXISTING, 0, nullptr);
    const HANDLE keyboard = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherited, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleMode(screen, &mode))
        return 121; // not in a console
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = keyboard;
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    PROCESS_INFORMATION process{};
    std::wstring line = programLine(argc, argv, 2);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 122;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info))
        return 123;
    std::string text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring characters(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(screen, characters.data(), static_cast<DWORD>(info.dwSize.X), COORD{0, row},
                                         &read))
            return 124;
        characters.resize(read);
        characters.erase(characters.find_last_not_of(L' ') + 1);
        text += utf8(characters) + '\n';
    }
    const HANDLE output = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (output == INVALID_HANDLE_VALUE
        || !WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || !CloseHandle(output))
        return 125;
    return static_cast<int>(status);
}
