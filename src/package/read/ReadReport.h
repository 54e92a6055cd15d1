#ifndef ORLABRIX_PACKAGE_READREPORT_H
#define ORLABRIX_PACKAGE_READREPORT_H

#include "files/FileSizeLimit.h"
#include "package/FailureNaming.h"

#include <orlabrix/KraZipUtils.h>

#include <QString>
#include <QtGlobal>

class QFile;

namespace orlabrix::detail {

using ReadFailure = KraZipUtils::ReadFailure;
using ReadReport = KraZipUtils::ReadReport;

// Sets the report, the one place a reading says why it gave nothing.
inline void setRead(ReadReport& report, ReadFailure failure, const QString& subject = QString(),
                    const QString& detail = QString())
{
    setReport(report, failure, subject, detail);
}

// The platform's parts of a reading.
// Whether the file open as held is still the one at path: the zip library opens the
// path anew, and what it refused is told from held's bytes.
bool stillAtPath(QFile& held, const QString& path);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_READREPORT_H
