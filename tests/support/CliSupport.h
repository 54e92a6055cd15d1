#ifndef ORLABRIX_TESTS_CLISUPPORT_H
#define ORLABRIX_TESTS_CLISUPPORT_H

#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace orlabrix::test {

struct CliRun
{
    int exitCode = -1; // -1 where the program did not exit normally
    QByteArray output;
    QByteArray errors;
};

// Runs the orlabrix command line (ORLABRIX_CLI_PATH is defined for every test), by
// default in this process's environment.
inline CliRun runCli(const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    CliRun run;
    run.exitCode = runProgramWithEnvironment(environment, QStringLiteral(ORLABRIX_CLI_PATH), arguments,
                                             &run.output, &run.errors);
    return run;
}

// Runs orlabrix with input on its standard input.
inline CliRun runCliWithInput(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(QStringLiteral(ORLABRIX_CLI_PATH), arguments);
    process.write(input);
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Runs a bash script with $ORLABRIX naming the program, and gives what it printed.
inline CliRun runCliScript(const QString& script)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORLABRIX"), QStringLiteral(ORLABRIX_CLI_PATH));
    CliRun run;
    run.exitCode = runProgramWithEnvironment(environment, QStringLiteral("bash"), {QStringLiteral("-c"), script},
                                             &run.output, &run.errors);
    return run;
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
