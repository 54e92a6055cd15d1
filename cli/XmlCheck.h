#ifndef ORLABRIX_CLI_XMLCHECK_H
#define ORLABRIX_CLI_XMLCHECK_H

#include <QString>

class QIODevice;

namespace orlabrix::cli {

// Reads the whole document on device (open for reading) as XML, as the reading
// operations read a document and within the same bounds of memory. Empty when it is
// well-formed; else where the reading stopped and why, as "line L, column C: what".
// The calling thread's cancellation flag (ZipOutput::SetCancellationFlag) stops it.
QString xmlError(QIODevice& device);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_XMLCHECK_H
