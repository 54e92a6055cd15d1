#ifndef ORLABRIX_PACKAGE_FAILURENAMING_H
#define ORLABRIX_PACKAGE_FAILURENAMING_H

#include <QString>

#include <cstddef>

namespace orlabrix::detail {

// One row of a table of the causes of a reading's or an update's failure: the cause,
// its code, which scripts read (once released, a code is never changed), and its text.
template <typename Failure>
struct FailureNaming
{
    Failure failure;
    const char* code;
    const wchar_t* text;
};

// The row of failure in table; the last row, which names what a value outside the
// enumeration is named by, where no row is failure's.
template <typename Failure, std::size_t rows>
const FailureNaming<Failure>& namingOf(const FailureNaming<Failure> (&table)[rows], Failure failure)
{
    for (const FailureNaming<Failure>& naming : table) {
        if (naming.failure == failure)
            return naming;
    }
    return table[rows - 1];
}

// Sets a reading's or an update's report, the one place each says why it failed.
template <typename Report, typename Failure>
void setReport(Report& report, Failure failure, const QString& subject, const QString& detail)
{
    report.failure = failure;
    report.subject = subject.toStdWString();
    report.detail = detail.toStdWString();
}

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_FAILURENAMING_H
