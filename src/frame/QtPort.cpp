#include "frame/QtPort.h"

#include <QSettings>
#include <QTextCodec>
#include <QVariant>

#include <memory>

namespace orlabrix::detail {

QVariant iniFileValue(const QString& path, const QString& name)
{
    QSettings settings(path, QSettings::IniFormat);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    settings.setIniCodec("UTF-8");
    if (!settings.contains(name)) {
        // Keys are read as Latin-1, so the mark's three bytes lead the first one.
        const QString marked = QLatin1String("\xef\xbb\xbf") + name;
        if (settings.contains(marked))
            return settings.value(marked);
    }
#endif
    return settings.value(name);
}

QByteArray codecBytesWithMark(QTextCodec& codec, const QString& text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The IANA numbers of UTF-16BE, UTF-16LE, UTF-16, UTF-32, UTF-32BE and UTF-32LE.
    const int mib = codec.mibEnum();
    if (mib >= 1013 && mib <= 1019 && mib != 1016) {
        const std::unique_ptr<QTextEncoder> encoder(codec.makeEncoder());
        return encoder->fromUnicode(text);
    }
#endif
    return codec.fromUnicode(text);
}

} // namespace orlabrix::detail
