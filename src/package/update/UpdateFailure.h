#ifndef ORLABRIX_PACKAGE_UPDATEFAILURE_H
#define ORLABRIX_PACKAGE_UPDATEFAILURE_H

#include "files/ErrorCause.h"
#include "package/FailureNaming.h"

#include <orlabrix/KraZipUtils.h>

#include <QString>

namespace orlabrix::detail {

using UpdateReport = KraZipUtils::UpdateReport;

// Sets the report and gives false, for `return refuse(...)`.
inline bool refuse(UpdateReport& report, UpdateFailure failure, const QString& subject = QString(),
                   const QString& detail = QString())
{
    setReport(report, failure, subject, detail);
    return false;
}

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_UPDATEFAILURE_H
