#ifndef ORLABRIX_CLI_DIGESTLINE_H
#define ORLABRIX_CLI_DIGESTLINE_H

#include <QByteArray>
#include <QString>

namespace orlabrix::cli {

// A file's line of md5 as this system's own tools read it back, with its line end.
// Unix: md5sum's "DIGEST  NAME", a name with a backslash or a line end escaped and
// the line then starting with a backslash, so that md5sum -c checks it. Windows:
// "DIGEST  PATH" with the path in backslashes and nothing escaped, as for /f and
// PowerShell's -split take it apart. For a terminal (forTerminal) every other
// control character of the name is written as \xNN too; elsewhere the line is what
// md5sum -c reads, which knows no such escape.
QByteArray digestLine(const QString& digest, const QString& name, bool forTerminal);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_DIGESTLINE_H
