#include "PathAccess.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace orlabrix::cli {

namespace {

// The system's own reading of a plain path: absolute, "." and ".." taken away, each
// name's trailing dots and spaces trimmed. Empty where it has none.
QString fullPathName(const QString& path)
{
    const std::wstring wide = path.toStdWString();
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return QString();
    std::wstring buffer(needed, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), needed, buffer.data(), nullptr);
    if (written == 0 || written >= needed)
        return QString();
    buffer.resize(written);
    return QString::fromStdWString(buffer);
}

// Qt's reading: it drops a "\\?\" in front and cleans the rest as a plain path, but
// keeps the trailing dots and spaces of names.
QString qtReading(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

const QString literalPrefix = QStringLiteral("\\\\?\\");
const QString literalUncPrefix = QStringLiteral("\\\\?\\UNC\\");

} // namespace

QString commandPath(const QString& argument, QString* whyNot)
{
    if (argument.isEmpty())
        return argument;
    if (argument.startsWith(literalPrefix)) {
        // The system takes what follows as written, Qt as a plain path: the two agree
        // only where the plain reading changes nothing.
        const bool unc = argument.startsWith(literalUncPrefix, Qt::CaseInsensitive);
        const QString plain = unc ? QStringLiteral("\\\\") + argument.mid(literalUncPrefix.size()) : argument.mid(4);
        if (fullPathName(plain).compare(plain, Qt::CaseInsensitive) == 0)
            return unc ? plain : argument; // Qt would read "UNC" as a folder
        *whyNot = QStringLiteral(
            "after \\\\?\\ the system takes every \".\", \"..\", \"/\" and trailing dot or space "
            "as written, where Qt would not; give the path without \\\\?\\");
        return QString();
    }
    const QString full = fullPathName(argument);
    if (full.isEmpty() || full.compare(qtReading(argument), Qt::CaseInsensitive) == 0)
        return argument;
    return full;
}

} // namespace orlabrix::cli
