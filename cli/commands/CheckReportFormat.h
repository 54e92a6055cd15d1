#ifndef ORLABRIX_CLI_CHECKREPORTFORMAT_H
#define ORLABRIX_CLI_CHECKREPORTFORMAT_H

#include <orlabrix/PackageCheck.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>

namespace orlabrix::cli {

// A package's check report as the check command prints it: every line for one package
// alone, the verdict and the findings indented for one among many, or JSON.
class CheckReportFormat
{
public:
    CheckReportFormat(QString package, PackageCheck::Report report);

    std::uint64_t problems() const { return m_problems; }
    std::uint64_t warnings() const { return m_warnings; }
    // There was no package file to read at all.
    bool unreadable() const;

    QByteArray text() const;
    QByteArray brief() const;
    // pathBytes, where the locale's encoding cannot carry the package's path (it is
    // then shown with those bytes as \xNN). The JSON tells the bytes of such a path and
    // of each entry name not stored as UTF-8: their text alone cannot tell "\xff"
    // written out from the byte.
    QJsonObject json(const QByteArray& pathBytes) const;

private:
    // The finding said of the package as a whole, or null.
    const PackageCheck::Finding* packageFinding() const;

    QString m_package;
    PackageCheck::Report m_report;
    std::uint64_t m_problems = 0;
    std::uint64_t m_warnings = 0;
    QString m_verdict;
};

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_CHECKREPORTFORMAT_H
