#ifndef ORLABRIX_CLI_PROGRESSLINE_H
#define ORLABRIX_CLI_PROGRESSLINE_H

#include <QString>

namespace orlabrix::cli {

// Packages that take long enough to go through for a progress line to help.
constexpr qint64 largePackage = 32 * 1024 * 1024;

// One line on standard error, "orlabrix: WHAT PERCENT%", redrawn as the work goes on
// and wiped when the line goes away, so that a failure line that follows stands alone.
class ProgressLine
{
public:
    ProgressLine() = default;
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Redraws the line where what or the whole percent of done (0 to 1) changed, or
    // where it was wiped.
    void show(const QString& what, double done);

    // Wipes the line, so that a line written next to the same terminal starts at its
    // left edge; the next show draws it again.
    void wipe();

private:
    QString m_what;
    int m_percent = -1;
    int m_width = 0;
};

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_PROGRESSLINE_H
