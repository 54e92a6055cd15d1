#ifndef ORLABRIX_PACKAGE_DOCUMENTENCODING_H
#define ORLABRIX_PACKAGE_DOCUMENTENCODING_H

#include <QByteArray>

namespace orlabrix::detail {

// How a document's characters are laid out in bytes, as far as finding one
// character in them takes: the width of a code unit and its byte order.
struct CodeUnits
{
    int width = 1; // 1 (UTF-8 and the 8-bit encodings), 2 (UTF-16) or 4 (UTF-32)
    bool bigEndian = false;
};

// Tells the code units from a document's first four bytes the way an XML parser
// does: a byte-order mark, else the "<" that must open a declaration in UTF-16 or
// UTF-32. Anything else has single-byte units.
CodeUnits detectCodeUnits(const QByteArray& start);

// Removes every carriage return (code unit 13) from bytes, which start at a unit
// boundary; a partial unit at the end is kept as it is. With single-byte units this
// is what reading in text mode does to every encoding whose other bytes never take
// the value 13.
void dropCarriageReturns(QByteArray& bytes, CodeUnits units);

// The code unit whose units.width bytes begin at bytes.
char32_t codeUnitAt(const char* bytes, CodeUnits units);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_DOCUMENTENCODING_H
