#ifndef ORLABRIX_TESTS_HOSTPROGRAM_H
#define ORLABRIX_TESTS_HOSTPROGRAM_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// The programs that tests borrow from the machine: python3's zipfile, unzip, md5sum.
// Under wine they are the Unix host's; wine starts a Unix program, but without the
// Windows process's standard streams and without telling its end or exit status, so
// such a program runs through the host's /bin/sh, which leaves all three in files.
namespace orlabrix::test {

// Whether this Windows program runs under wine; false on every other system.
bool underWine();

// Whether name can be run: found on PATH, or under wine on the host's PATH
// (ORLABRIX_HOST_PATH, which scripts/test --windows passes in).
bool programAvailable(const QString& name);

// Runs program on the host when it is a host program (under wine, not on PATH), with
// every absolute Windows path among the arguments given as the host's path, and sets
// *exitCode (-1 when it did not end in time); false when the program is not one.
bool runOnHost(const QString& program, const QStringList& arguments, const QString& workingDirectory, int* exitCode,
               QByteArray* standardOutput, QByteArray* standardError);

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_HOSTPROGRAM_H
