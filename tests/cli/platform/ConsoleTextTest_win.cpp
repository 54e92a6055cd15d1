// Text on a Windows console reads as the characters it stands for, whatever the
// console's code page: the commands run inside a pseudo console, and the characters
// that its screen then holds are compared.
#include "support/CliSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <thread>

#include <windows.h>

using namespace orlabrix::test;

namespace {

using CreatePseudoConsoleCall = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, HANDLE*);
using ClosePseudoConsoleCall = void(WINAPI*)(HANDLE);
constexpr DWORD_PTR pseudoConsoleAttribute = 0x00020016; // PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE

struct Screen
{
    DWORD status = 0;
    QString text; // the screen's rows, each with its line end
};

// Runs orlabrix with arguments through the helper inside a new pseudo console.
Screen onConsole(const QStringList& arguments)
{
    Screen screen;
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto create = reinterpret_cast<CreatePseudoConsoleCall>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "CreatePseudoConsole")));
    const auto close =
        reinterpret_cast<ClosePseudoConsoleCall>(reinterpret_cast<void*>(GetProcAddress(kernel, "ClosePseudoConsole")));
    if (!create || !close) {
        ADD_FAILURE() << "this system has no pseudo console";
        return screen;
    }
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    EXPECT_TRUE(CreatePipe(&inRead, &inWrite, nullptr, 0));
    EXPECT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 0));
    HANDLE console = nullptr;
    const HRESULT made = create(COORD{120, 40}, inRead, outWrite, 0, &console);
    if (FAILED(made)) {
        ADD_FAILURE() << "CreatePseudoConsole failed: " << made;
        return screen;
    }
    // What the console sends on must be read, or it stops once the pipe is full.
    std::thread drain([outRead] {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(outRead, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        }
    });

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> list(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    EXPECT_TRUE(InitializeProcThreadAttributeList(attributes, 1, 0, &size));
    EXPECT_TRUE(
        UpdateProcThreadAttribute(attributes, 0, pseudoConsoleAttribute, console, sizeof(console), nullptr, nullptr));
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.lpAttributeList = attributes;

    const QString output = QDir::toNativeSeparators(workFolder() + QStringLiteral("/screen.txt"));
    QStringList words{QStringLiteral(ORLABRIX_CONSOLE_SCREEN_PATH), output, QStringLiteral(ORLABRIX_CLI_PATH)};
    words += arguments;
    QString line;
    for (const QString& word : words)
        line += QStringLiteral("\"%1\" ").arg(QDir::toNativeSeparators(word));
    std::wstring command = line.toStdWString();
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT,
                                        nullptr, nullptr, &startup.StartupInfo, &process);
    EXPECT_TRUE(started) << GetLastError();
    if (started) {
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 300000), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &screen.status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    DeleteProcThreadAttributeList(attributes);
    close(console);
    CloseHandle(outWrite);
    CloseHandle(inRead);
    CloseHandle(inWrite);
    drain.join();
    CloseHandle(outRead);
    screen.text = QString::fromUtf8(readFile(workFolder() + QStringLiteral("/screen.txt")));
    return screen;
}

} // namespace

// Errors on standard error and results on standard output alike; a control character
// of a name stays escaped there too.
TEST(ConsoleText, TheConsoleShowsTheCharactersOfNames)
{
    const QString name = QStringLiteral("donn\u00e9es-\u4e2d.txt");
    writeFile(workFolder() + QLatin1Char('/') + name, "abc");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash("abc", QCryptographicHash::Md5).toHex());
    const struct
    {
        QStringList arguments;
        DWORD status;
        QString shown;
    } cases[] = {
        {{QStringLiteral("category"), QStringLiteral("missing-\u00e9\u4e2d.zip")},
         1,
         QStringLiteral("orlabrix: 'missing-\u00e9\u4e2d.zip' does not exist\n")},
        {{QStringLiteral("md5"), name}, 0, digest + QStringLiteral("  ") + name + QLatin1Char('\n')},
        {{QStringLiteral("category"), QStringLiteral("csi-\u009b2J-\u00e9.zip")},
         1,
         QStringLiteral("orlabrix: 'csi-\\x9b2J-\u00e9.zip' does not exist\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        const Screen screen = onConsole(c.arguments);
        EXPECT_EQ(screen.status, c.status);
        EXPECT_TRUE(screen.text.contains(c.shown)) << qPrintable(screen.text);
    }
}
