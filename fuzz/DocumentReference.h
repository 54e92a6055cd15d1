// The two scans as QXmlStreamReader gives them when it holds the whole document at
// once: what the bounded, piecewise scans of the library must agree with on a
// document that stays within their bounds. The texts are given as a std::wstring
// carries them, as the library returns them: a lone surrogate (a document in UTF-7
// can decode to one) as U+FFFD.
#ifndef ORLABRIX_FUZZ_DOCUMENTREFERENCE_H
#define ORLABRIX_FUZZ_DOCUMENTREFERENCE_H

#include <QByteArray>
#include <QString>

#include <array>

namespace orlabrix::fuzz {

// True for a document too small to meet any bound of the scans, and without
// carriage returns (which they drop before the reader sees them).
bool withinScanBounds(const QByteArray& document);

QString referenceCategoryGuid(const QByteArray& document);

// ProjectAppName, ProjectAppVersion, ComponentEditorVersion.
std::array<QString, 3> referenceAppInfo(const QByteArray& document);

} // namespace orlabrix::fuzz

#endif // ORLABRIX_FUZZ_DOCUMENTREFERENCE_H
