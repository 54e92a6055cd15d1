#include "support/TestSupport.h"

#include "support/HostProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <random>

namespace orlabrix::test {

QString homeFolder()
{
    return sandboxRoot() + QStringLiteral("/home");
}

QString workFolder()
{
    return sandboxRoot() + QStringLiteral("/work");
}

QString systemConfigFolder()
{
    return sandboxRoot() + QStringLiteral("/etc-xdg");
}

QString profileFolder()
{
    return sandboxRoot() + QStringLiteral("/profile");
}

QString genericConfigFolder()
{
#if defined(Q_OS_WIN)
    return profileFolder() + QStringLiteral("/AppData/Local");
#else
    return homeFolder() + QStringLiteral("/.config");
#endif
}

QString appLocalDataFolder(const QString& application)
{
#if defined(Q_OS_WIN)
    return profileFolder() + QStringLiteral("/AppData/Local/OrlaBrix/") + application;
#else
    return homeFolder() + QStringLiteral("/.local/share/OrlaBrix/") + application;
#endif
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    ASSERT_TRUE(QDir().mkpath(info.absolutePath())) << qPrintable(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size()) << qPrintable(path);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList entryNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool isBracedUuid(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    return pattern.match(name).hasMatch();
}

QStringList bracedUuidNames(const QString& folder)
{
    QStringList names;
    for (const QString& name : entryNames(folder)) {
        if (isBracedUuid(name))
            names << name;
    }
    return names;
}

namespace {

int runProcess(QProcess& process, const QString& program, const QStringList& arguments, QByteArray* standardOutput,
               QByteArray* standardError)
{
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return -1;
    process.closeWriteChannel();
    if (!process.waitForFinished(600000))
        return -1;
    if (standardOutput)
        *standardOutput = process.readAllStandardOutput();
    if (standardError)
        *standardError = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int runProgram(const QString& program, const QStringList& arguments, QByteArray* standardOutput,
               QByteArray* standardError, const QString& workingDirectory)
{
    int exitCode = -1;
    if (runOnHost(program, arguments, workingDirectory, &exitCode, standardOutput, standardError))
        return exitCode;
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    return runProcess(process, program, arguments, standardOutput, standardError);
}

int runProgramWithEnvironment(const QProcessEnvironment& environment, const QString& program,
                              const QStringList& arguments, QByteArray* standardOutput, QByteArray* standardError)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    return runProcess(process, program, arguments, standardOutput, standardError);
}

int zipWithPython(const QString& zipPath, const QString& lines, const char* mode, const QStringList& arguments,
                  QByteArray* errors)
{
    const QString script =
        QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], '%1') as z:\n").arg(QLatin1String(mode))
        + lines;
    return runProgram(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script, zipPath} + arguments,
                      nullptr, errors);
}

void writeZip(const QString& zipPath, const QVector<ZipEntry>& entries)
{
    // Each entry's bytes and name go through files of their own, named by position.
    static const char lines[] =
        "    for i in range(2, len(sys.argv), 2):\n"
        "        name = open(sys.argv[i + 1], 'rb').read().decode('utf-8', 'surrogateescape')\n"
        "        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))\n"
        "        info.compress_type = zipfile.ZIP_DEFLATED\n"
        "        info.external_attr = (0o40755 << 16) | 0x10 if info.is_dir() else 0o100644 << 16\n"
        "        with open(sys.argv[i], 'rb') as f:\n"
        "            z.writestr(info, f.read())\n";
    // In the sandbox's root, not beside the archive, whose path may be at the limit.
    static int zips = 0;
    const QString staging = sandboxRoot() + QStringLiteral("/zip-entries-%1").arg(++zips);
    QStringList arguments;
    for (int i = 0; i < entries.size(); ++i) {
        const QString file = staging + QStringLiteral("/%1").arg(i);
        writeFile(file, entries.at(i).bytes);
        // The name too, as a file: a Windows command line ends at 32,767 characters.
        writeFile(file + QStringLiteral(".name"), entries.at(i).name.toUtf8());
        arguments << file << file + QStringLiteral(".name");
    }
    QByteArray errors;
    ASSERT_EQ(zipWithPython(zipPath, QString::fromLatin1(lines), "w", arguments, &errors), 0) << errors.constData();
    QDir(staging).removeRecursively();
}

QByteArray noise(int size, unsigned seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

QStringList treeOf(const QString& folder)
{
    QStringList paths;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString path = root.relativeFilePath(info.filePath());
        if (info.isSymLink())
            path += QLatin1Char('@');
        else if (info.isDir())
            path += QLatin1Char('/');
        paths << path;
    }
    paths.sort();
    return paths;
}

} // namespace orlabrix::test
