#ifndef ORLABRIX_TESTS_CLISUPPORT_H
#define ORLABRIX_TESTS_CLISUPPORT_H

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

namespace orlabrix::test {

struct CliRun
{
    int exitCode = -1; // -1 where the program did not exit normally
    QByteArray output;
    QByteArray errors; // with how the run ended where it did not exit normally
    QString ending;    // how the run ended: QProcess's error, exit status and code, the time-outs
};

// Under wine, on a loaded machine, a process can take many seconds to start.
constexpr int cliStartTimeout = 120000;
constexpr int cliFinishTimeout = 600000;

inline const char* processErrorName(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        return "FailedToStart";
    case QProcess::Crashed:
        return "Crashed";
    case QProcess::Timedout:
        return "Timedout";
    case QProcess::WriteError:
        return "WriteError";
    case QProcess::ReadError:
        return "ReadError";
    default:
        return "none";
    }
}

// Starts program and runs it to its end, input (if any) on its standard input.
inline CliRun runToEnd(QProcess& process, const QString& program, const QStringList& arguments,
                       const QByteArray* input = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    // Wine on a loaded machine now and then fails to create a process at all
    // (FailedToStart, "Internal error") within milliseconds; nothing ran then, so the
    // start is tried again a few times before it counts.
    bool started = false;
    for (int attempt = 0; attempt < 4 && !started; ++attempt) {
        if (attempt > 0)
            QThread::msleep(250);
        process.start(program, arguments);
        started = process.waitForStarted(cliStartTimeout);
        if (!started && process.error() != QProcess::FailedToStart)
            break;
    }
    if (started) {
        if (input)
            process.write(*input);
        process.closeWriteChannel();
    }
    const bool finished = started && process.waitForFinished(cliFinishTimeout);
    const qint64 took = timer.elapsed();
    // QProcess's own view, taken before a kill that would change it.
    const QProcess::ProcessError error = process.error();
    const QString errorText = process.errorString();
    const QProcess::ExitStatus status = process.exitStatus();
    const int code = process.exitCode();
    if (started && !finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    CliRun run;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    if (finished && status == QProcess::NormalExit) {
        run.exitCode = code;
        run.ending = QStringLiteral("exited with code %1 after %2 ms").arg(code).arg(took);
        return run;
    }
    run.ending = QStringLiteral(
                     "%1 did not exit normally: %2 after %3 ms; QProcess error %4 (%5), exit status %6, "
                     "exit code %7; waited up to %8 ms to start and %9 ms to finish")
                     .arg(program,
                          !started    ? QStringLiteral("not started")
                          : !finished ? QStringLiteral("not finished, killed")
                                      : QStringLiteral("ended by a crash or signal"),
                          QString::number(took), QLatin1String(processErrorName(error)), errorText,
                          status == QProcess::NormalExit ? QStringLiteral("NormalExit") : QStringLiteral("CrashExit"),
                          QString::number(code), QString::number(cliStartTimeout), QString::number(cliFinishTimeout));
    // Where most assertions look.
    run.errors += "\n[" + run.ending.toUtf8() + "]\n";
    return run;
}

// Runs the orlabrix command line (ORLABRIX_CLI_PATH is defined for every test), by
// default in this process's environment.
inline CliRun runCli(const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    return runToEnd(process, QStringLiteral(ORLABRIX_CLI_PATH), arguments);
}

// Runs orlabrix with input on its standard input.
inline CliRun runCliWithInput(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    return runToEnd(process, QStringLiteral(ORLABRIX_CLI_PATH), arguments, &input);
}

// Runs a bash script with $ORLABRIX naming the program, and gives what it printed.
inline CliRun runCliScript(const QString& script)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORLABRIX"), QStringLiteral(ORLABRIX_CLI_PATH));
    QProcess process;
    process.setProcessEnvironment(environment);
    return runToEnd(process, QStringLiteral("bash"), {QStringLiteral("-c"), script});
}

// The words of every command that orlabrix --help lists, e.g. {"path", "app-data"}.
inline QList<QStringList> listedCommands()
{
    QByteArray help;
    runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("--help")}, &help);
    const QString text = QString::fromUtf8(help);
    const auto start = text.indexOf(QStringLiteral("Commands:\n"));
    const auto end = text.indexOf(QStringLiteral("\n\n"), start);
    QList<QStringList> commands;
    static const QRegularExpression word(QStringLiteral("^[a-z][a-z0-9-]*$"));
    for (const QString& line : text.mid(start, end - start).split(QLatin1Char('\n')).mid(1)) {
        // A summary may stand on a line of its own, indented further.
        if (!line.startsWith(QStringLiteral("  ")) || line.startsWith(QStringLiteral("   ")))
            continue;
        QStringList words;
        for (const QString& part : line.trimmed().split(QLatin1Char(' '))) {
            if (!word.match(part).hasMatch())
                break;
            words += part;
        }
        commands += words;
    }
    return commands;
}

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_CLISUPPORT_H
