#include <orlabrix/UrlEncoder.h>

#include "frame/QtPort.h"

#include <QByteArray>
#include <QTextCodec>

namespace orlabrix {

namespace {

// The IANA numbers of UTF-32, UTF-32BE and UTF-32LE.
bool isUtf32(const QTextCodec& codec)
{
    const int mib = codec.mibEnum();
    return mib == 1017 || mib == 1018 || mib == 1019;
}

QByteArray codecBytes(QTextCodec& codec, const QString& text)
{
    QByteArray bytes = detail::codecBytesWithMark(codec, text);
    // Qt's UTF-32 encoder sets aside four bytes for each UTF-16 unit but writes four
    // for each character, so every character beyond U+FFFF leaves four bytes of
    // uninitialised memory at the end. Keep what was written: the four-byte mark
    // and four bytes a character.
    if (isUtf32(codec)) {
        const detail::QtSize written = 4 + 4 * text.toUcs4().size();
        if (bytes.size() > written)
            bytes.truncate(written);
    }
    return bytes;
}

} // namespace

QString UrlEncoder::Encode(const QString& text, const QString& codecName)
{
    QTextCodec* const codec = QTextCodec::codecForName(codecName.toUtf8());
    // An empty text stays empty: UTF-16 and UTF-32 would write a byte order mark
    // before nothing at all.
    if (!codec || text.isEmpty())
        return text;
    const QByteArray encoded = codecBytes(*codec, text).toPercentEncoding(QByteArray(), QByteArray(), '%');
    return QString::fromLatin1(encoded);
}

} // namespace orlabrix
