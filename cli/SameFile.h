#ifndef ORLABRIX_CLI_SAMEFILE_H
#define ORLABRIX_CLI_SAMEFILE_H

#include <QString>

namespace orlabrix::cli {

// True when the two paths reach one and the same file, however they are spelt:
// through links (followed), "..", or another hard link. False when either cannot be
// looked at.
bool isSameFile(const QString& one, const QString& other);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_SAMEFILE_H
