#ifndef ORLABRIX_PACKAGE_UPDATEFAILURE_H
#define ORLABRIX_PACKAGE_UPDATEFAILURE_H

#include "files/ErrorCause.h"

#include <orlabrix/KraZipUtils.h>

#include <QString>

namespace orlabrix::detail {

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

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_UPDATEFAILURE_H
