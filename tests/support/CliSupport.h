#ifndef ORLABRIX_TESTS_CLISUPPORT_H
#define ORLABRIX_TESTS_CLISUPPORT_H

#include "support/TestSupport.h"

#include <QProcessEnvironment>

namespace orlabrix::test {

struct CliRun
{
    int exitCode = -1;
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

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_CLISUPPORT_H
