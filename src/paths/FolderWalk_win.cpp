#include "paths/FolderWalk.h"

#include "frame/QtPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QString>

// Windows names are UTF-16 already, so Qt's listing loses none of them.

namespace orlabrix::detail {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Without separators and "\." at its end, so that the last component is the link
// itself; but "C:\" stays, "C:" being another folder (the drive's current one).
QString withoutTrailingSeparators(QString path)
{
    for (;;) {
        const QtSize size = path.size();
        const bool driveRoot = size == 3 && path.at(1) == QLatin1Char(':');
        if (size > 1 && !driveRoot && isSeparator(path.at(size - 1)))
            path.chop(1);
        else if (size > 2 && path.at(size - 1) == QLatin1Char('.') && isSeparator(path.at(size - 2)))
            path.chop(1);
        else
            return path;
    }
}

bool isLink(const QFileInfo& info)
{
    return info.isSymLink() || info.isJunction();
}

// A link to a folder is a folder to Windows' removal calls, hence the second try.
bool removeLink(const QString& path)
{
    return QFile::remove(path) || QDir().rmdir(path);
}

bool deleteNamedFolder(const QString& path);

bool clearEntries(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return true;
    // QDir::Unsorted keeps the file system's order; QDir::NoSort would mean QDir's own
    // default, which sorts by name.
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (isLink(entry)) {
            if (!removeLink(entry.filePath()))
                return false;
            continue;
        }
        if (entry.isFile() && !QFile::remove(entry.filePath()))
            return false;
        if (entry.isDir() && !deleteNamedFolder(entry.filePath()))
            return false;
    }
    return true;
}

bool deleteNamedFolder(const QString& path)
{
    // Like rm -r: a link given as the folder goes, what it points at stays.
    if (isLink(QFileInfo(path)))
        return removeLink(path);
    if (!clearEntries(path))
        return false;
    // Hidden entries keep the folder in place; that is not a failure.
    QDir().rmdir(path);
    return true;
}

} // namespace

bool deleteFolder(const QString& path)
{
    const QString folder = withoutTrailingSeparators(path);
    // "link\.." is the folder above the link's target: like rm, refuse a path that
    // ends in "..".
    const bool endsInParent =
        folder.endsWith(QLatin1String("..")) && (folder.size() == 2 || isSeparator(folder.at(folder.size() - 3)));
    if (endsInParent)
        return false;
    return deleteNamedFolder(folder);
}

bool clearFolder(const QString& path)
{
    return clearEntries(path);
}

} // namespace orlabrix::detail
