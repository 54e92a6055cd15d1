#ifndef ORLABRIX_PACKAGE_DOCUMENTFACTS_H
#define ORLABRIX_PACKAGE_DOCUMENTFACTS_H

#include <array>
#include <string>

class QIODevice;

namespace orlabrix::detail {

// What the reading operations take from the two documents, read from device (open
// for reading, in binary mode) in the bounded memory of DocumentScan.

// The GUID attribute of the first "category" element: reads only up to that
// element; what follows it, broken or not, does not count, and neither do later
// category elements. guid is left as it is when there is none.
void scanCategoryGuid(QIODevice& device, std::wstring& guid);

// The texts of ProjectAppName, ProjectAppVersion and ComponentEditorVersion, in that
// order: every occurrence counts, at any depth, the last one wins, and one whose
// text is too long to keep counts as empty. The scan stops at the first XML error,
// keeping what it found before.
void scanAppInfo(QIODevice& device, const std::array<std::wstring*, 3>& outputs);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_DOCUMENTFACTS_H
