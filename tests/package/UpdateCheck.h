#ifndef ORLABRIX_TESTS_UPDATECHECK_H
#define ORLABRIX_TESTS_UPDATECHECK_H

#include "support/TestSupport.h"

#include <QString>
#include <QStringList>

namespace orlabrix::test {

// "old", "new" or "bad: ..." for what stands at package, read back by Python's zipfile
// beside the package as it was before (oldPackage) and the document put in. The
// target that includes this defines ORLABRIX_UPDATE_CHECK_SCRIPT.
inline QString zipfileVerdict(const QString& package, const QString& oldPackage, const QString& document)
{
    QByteArray output;
    QByteArray errors;
    if (runProgram(QStringLiteral("python3"),
                   {QStringLiteral(ORLABRIX_UPDATE_CHECK_SCRIPT), package, oldPackage, document}, &output, &errors)
        != 0)
        return QStringLiteral("bad: the check did not run: ") + QString::fromLocal8Bit(errors.trimmed());
    return QString::fromUtf8(output.trimmed());
}

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_UPDATECHECK_H
