#ifndef ORLABRIX_FRAME_QTPORT_H
#define ORLABRIX_FRAME_QTPORT_H

// The few places where Qt 5 and Qt 6 differ for this library, so that the rest of the
// tree reads the same and behaves the same on both.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QTextCodec;
class QVariant;

namespace orlabrix::detail {

// Sizes and positions in Qt's containers and strings.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using QtSize = qsizetype;
#else
using QtSize = int;
#endif

// The value of a top-level key of an INI file read as UTF-8 whatever the locale, as
// Qt 6 reads it; invalid if the file does not hold the key. Qt 5 reads UTF-8 only
// when told, and takes a byte order mark for part of the first key.
QVariant iniFileValue(const QString& path, const QString& name);

// The codec's bytes for text as Qt 5 writes them: the UTF-16 and UTF-32 codecs (their
// LE and BE forms too) put a byte order mark first, the others none. Qt 6's codecs
// leave the mark out unless an encoder writes it, and then write it for UTF-8 too.
QByteArray codecBytesWithMark(QTextCodec& codec, const QString& text);

} // namespace orlabrix::detail

#endif // ORLABRIX_FRAME_QTPORT_H
