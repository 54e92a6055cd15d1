#ifndef ORLABRIX_COMPRESS_ENTRYNAME_H
#define ORLABRIX_COMPRESS_ENTRYNAME_H

#include <QString>
#include <QStringView>

namespace orlabrix::detail {

// Where an entry lands below the folder it is extracted into, and whether it stays
// there: the one rule that the extraction, the update and the check all go by.

// How a name, taken as a path below an extraction folder, would leave it. Both "/"
// and "\" count as separators here, since either one separates folders on some
// platform.
enum class NameEscape
{
    None,        // it stays inside
    Empty,       // no name at all
    Absolute,    // it starts with a separator
    DriveLetter, // it starts with a drive letter ("C:")
    ClimbsOut,   // a ".." component
};
NameEscape nameEscape(QStringView name);

inline bool isContainedEntryName(QStringView name)
{
    return nameEscape(name) == NameEscape::None;
}

// The path that a contained name lands at: empty and "." components dropped, a
// folder's closing "/" kept. ".." is kept as it is: a name holding one is refused
// before it lands, never folded into another path.
QString landingPath(const QString& name);

// Whether name is its own landing path, as most names are: landingPath then
// returns the name itself.
bool spellsItsLandingPath(QStringView name);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ENTRYNAME_H
