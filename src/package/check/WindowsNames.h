#ifndef ORLABRIX_PACKAGE_WINDOWSNAMES_H
#define ORLABRIX_PACKAGE_WINDOWSNAMES_H

#include <QString>
#include <QStringView>

#include <cstdint>

namespace orlabrix::detail {

// What keeps Windows from making a file or folder of a path component, in the order in
// which a component is judged: the first that holds is its reason.
enum class WindowsNameFault
{
    None,
    Backslash,          // "\" separates folders there
    ReservedCharacter,  // one of < > : " | ? *, or a control character U+0001 to U+001F
    DeviceName,         // CON, PRN, AUX, NUL, COM1-9, LPT1-9 (also with ¹ ² ³), CONIN$, CONOUT$
    TrailingDotOrSpace, // Windows drops them, so the name lands elsewhere
    TooLong,            // over 255 UTF-16 code units
};

struct WindowsNameProblem
{
    WindowsNameFault fault = WindowsNameFault::None;
    QStringView component; // the first component at fault, a view into the path
};

// The first component of path ("/" between components, a folder's closing "/" and
// empty components ignored) that Windows cannot extract, and why. Pure string logic:
// the same answer on every platform.
WindowsNameProblem windowsNameProblem(QStringView path);

// The reason as the check words it: "'aux.obj' is a device name".
QString windowsNameReason(const WindowsNameProblem& problem);

// Orders paths as Windows tells them apart: each component without its trailing dots
// and spaces, each UTF-16 code unit by its simple upper case, as NTFS compares names.
// Paths that compare equal land on one file there. Compares in place, without copies.
int compareAsWindows(QStringView a, QStringView b);

// A hash of path as Windows tells paths apart: paths that compare equal by
// compareAsWindows hash alike.
std::uint32_t hashAsWindows(QStringView path);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_WINDOWSNAMES_H
