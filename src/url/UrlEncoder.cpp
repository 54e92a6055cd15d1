#include <orlabrix/UrlEncoder.h>

#include <QByteArray>
#include <QTextCodec>

namespace orlabrix {

QString UrlEncoder::Encode(const QString& text, const QString& codecName)
{
    QTextCodec* const codec = QTextCodec::codecForName(codecName.toUtf8());
    // An empty text stays empty: UTF-16 and UTF-32 would write a byte order mark
    // before nothing at all.
    if (!codec || text.isEmpty())
        return text;
    const QByteArray encoded = codec->fromUnicode(text).toPercentEncoding(QByteArray(), QByteArray(), '%');
    return QString::fromLatin1(encoded);
}

} // namespace orlabrix
