#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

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
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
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

int runProcess(QProcess& process, const QString& program, const QStringList& arguments,
               QByteArray* standardOutput, QByteArray* standardError)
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
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    return runProcess(process, program, arguments, standardOutput, standardError);
}

int runProgramWithEnvironment(const QProcessEnvironment& environment, const QString& program,
                              const QStringList& arguments, QByteArray* standardOutput,
                              QByteArray* standardError)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    return runProcess(process, program, arguments, standardOutput, standardError);
}

} // namespace orlabrix::test
