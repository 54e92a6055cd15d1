#ifndef ORLABRIX_PACKAGE_UPDATEFAILURE_H
#define ORLABRIX_PACKAGE_UPDATEFAILURE_H

#include <orlabrix/KraZipUtils.h>

#include <QString>

namespace orlabrix::detail {

using UpdateFailure = KraZipUtils::UpdateFailure;
using UpdateReport = KraZipUtils::UpdateReport;

// Sets the report and gives false, for `return refuse(...)`.
inline bool refuse(UpdateReport& report, UpdateFailure failure, const QString& subject = QString(),
                   const QString& detail = QString())
{
    report.failure = failure;
    report.subject = subject.toStdWString();
    report.detail = detail.toStdWString();
    return false;
}

// What a system error number (errno, as the C runtime gives it on every platform)
// says about an operation on a file or folder; Other where it names none of the
// causes. missing is what "no such file" means for that operation.
UpdateFailure failureOfError(int error, UpdateFailure missing);

// The same for a Windows error code (GetLastError); Windows only.
UpdateFailure failureOfWindowsError(unsigned long error, UpdateFailure missing);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_UPDATEFAILURE_H
