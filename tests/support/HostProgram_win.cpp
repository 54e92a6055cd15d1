#include "support/HostProgram.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <windows.h>

namespace orlabrix::test {

namespace {

using UnixFileName = char*(CDECL*)(LPCWSTR);

// wine's own export, absent on Windows: the Unix path of a Windows path.
UnixFileName unixFileNameFunction()
{
    static const auto function = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    return function;
}

QString unixPath(const QString& windowsPath)
{
    const UnixFileName function = unixFileNameFunction();
    if (!function)
        return QString();
    const std::wstring native = QDir::toNativeSeparators(QDir::cleanPath(windowsPath)).toStdWString();
    char* path = function(native.c_str());
    if (!path)
        return QString();
    const QString result = QFile::decodeName(path);
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

// The host's path of a program found on the host's PATH, as wine shows it on Z:.
QString hostProgram(const QString& name)
{
    if (!unixFileNameFunction() || !QStandardPaths::findExecutable(name).isEmpty())
        return QString();
    const QByteArray path = qgetenv("ORLABRIX_HOST_PATH");
    for (const QByteArray& folder : path.split(':')) {
        if (!folder.startsWith('/'))
            continue;
        const QString candidate = QFile::decodeName(folder) + QLatin1Char('/') + name;
        if (QFileInfo(QStringLiteral("Z:") + candidate).isFile())
            return candidate;
    }
    return QString();
}

QString hostArgument(const QString& argument)
{
    static const QRegularExpression absolute(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    if (!absolute.match(argument).hasMatch())
        return argument;
    const QString path = unixPath(argument);
    return path.isEmpty() ? argument : path;
}

} // namespace

bool underWine()
{
    return unixFileNameFunction() != nullptr;
}

bool programAvailable(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty() || !hostProgram(name).isEmpty();
}

bool runOnHost(const QString& program, const QStringList& arguments, const QString& workingDirectory, int* exitCode,
               QByteArray* standardOutput, QByteArray* standardError)
{
    const QString hostPath = hostProgram(program);
    if (hostPath.isEmpty())
        return false;
    *exitCode = -1;
    static int runs = 0;
    const QString files = sandboxRoot() + QStringLiteral("/host-run-%1").arg(++runs);
    QDir().mkpath(files);
    const QString hostFiles = unixPath(files);
    const QString folder = unixPath(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory);
    if (hostFiles.isEmpty() || folder.isEmpty())
        return true;
    // The status file appears in one step, once the program has ended.
    QStringList shellArguments{
        QStringLiteral("-c"),
        QStringLiteral("f=$1; d=$2; shift 2; (cd \"$d\" && exec \"$@\") </dev/null >\"$f/out\" 2>\"$f/err\";"
                       " echo $? >\"$f/status.part\"; mv \"$f/status.part\" \"$f/status\""),
        QStringLiteral("sh"),
        hostFiles,
        folder,
        hostPath};
    for (const QString& argument : arguments)
        shellArguments << hostArgument(argument);
    // Detached: wine never reports the end of a Unix process to a handle.
    if (!QProcess::startDetached(QStringLiteral("Z:/bin/sh"), shellArguments))
        return true;
    QElapsedTimer waited;
    waited.start();
    const QString status = files + QStringLiteral("/status");
    while (!QFileInfo::exists(status) && waited.elapsed() < 600000)
        QThread::msleep(10);
    if (QFileInfo::exists(status)) {
        *exitCode = readFile(status).trimmed().toInt();
        if (standardOutput)
            *standardOutput = readFile(files + QStringLiteral("/out"));
        if (standardError)
            *standardError = readFile(files + QStringLiteral("/err"));
    }
    QDir(files).removeRecursively();
    return true;
}

} // namespace orlabrix::test
