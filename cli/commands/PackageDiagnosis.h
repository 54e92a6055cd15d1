#ifndef ORLABRIX_CLI_PACKAGEDIAGNOSIS_H
#define ORLABRIX_CLI_PACKAGEDIAGNOSIS_H

#include <orlabrix/KraZipUtils.h>

#include <QString>

namespace orlabrix::cli {

// The entry names of the two documents in a package.
QString familyParametersEntry();
QString editorVersionEntry();

// The one line that a reading command prints when the reading gave nothing, naming
// the path: the library's report of that reading, in the command's words. found is
// what is said of a document that was read and holds nothing to give, unread of one
// that did not come out whole (damaged, empty, not a plain file).
QString readFailureLine(const QString& package, const KraZipUtils::ReadReport& report, const QString& found,
                        const QString& unread);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_PACKAGEDIAGNOSIS_H
