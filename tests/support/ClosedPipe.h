#ifndef ORLABRIX_TESTS_CLOSEDPIPE_H
#define ORLABRIX_TESTS_CLOSEDPIPE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orlabrix::test {

// How a program ended whose standard output was a pipe that nobody reads any more.
struct ClosedPipeRun
{
    int exitCode = -1; // -1 where it did not exit normally
    int signal = 0;    // the signal that ended it (never on Windows)
    QByteArray errors; // its standard error, where that went to a file
    QString ending;    // how it ended, for a failure's message
};

// Where the program's standard error goes.
enum class ErrorsTo
{
    File,
    ClosedPipe
};

// Runs program with standard output the writing end of a pipe whose reading end is
// closed before it starts, so that its first write finds the reader gone; standard
// input is empty. SIGPIPE has its default action in the program, whatever the test's.
ClosedPipeRun runIntoClosedPipe(const QString& program, const QStringList& arguments,
                                ErrorsTo errorsTo = ErrorsTo::File);

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_CLOSEDPIPE_H
