/*
 * Works out, as the end of a sentence about a package, why the file at a path cannot be opened as
 * one. archiveProblem first asks unreadablePackage about the path itself, then lets ZipInput try,
 * and turns to refusedArchiveText only when that fails. An empty string means that no obstacle was
 * found, so each refusal needs words of its own.
 */
#include "package/check/CheckOpening.h"

#include "package/check/CheckMessages.h"
#include "files/FileInUse.h"
#include "package/update/FileReplacement.h"

#include <orlabrix/ZipInput.h>

#include <QFileInfo>

namespace orlabrix::detail {

QString unreadablePackage(const QString& path)
{
    // From the general to the particular: each test relies on the ones before it, and the file is
    // opened last.
    if (path.isEmpty())
        return QStringLiteral("is an empty path");
    const QFileInfo info(path);
    if (!info.exists()) {
        // exists() follows a link to its target, so a link whose target is gone counts as missing,
        // yet still shows itself as a link here.
        if (info.isSymLink())
            return QStringLiteral("is a link to nothing");
        // A folder on the way that may not be entered hides whatever stands there.
        if (problemWithFile(path, KraZipUtils::UpdateFailure::PackageMissing,
                            KraZipUtils::UpdateFailure::NotARegularFile)
            == KraZipUtils::UpdateFailure::PermissionDenied) {
            QFile file(path);
            (void)file.open(QIODevice::ReadOnly); // fails, and says so as for a closed file
            return QStringLiteral("cannot be read: %1").arg(file.errorString());
        }
        return QStringLiteral("does not exist");
    }
    if (info.isDir())
        return QStringLiteral("is a folder, not a package");
    // Pipes and devices stop here, before the open below, which could wait on a pipe for a writer.
    if (!info.isFile())
        return QStringLiteral("is not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return heldFromOpening(path) ? inUseText() : QStringLiteral("cannot be read: %1").arg(file.errorString());
    return QString();
}

ByteReader readerOf(QFile& file)
{
    // The file is held by reference: it must stay open and outlive the reader, and each read moves
    // its position.
    return [&file](qint64 offset, int bytes) {
        return offset >= 0 && file.seek(offset) ? file.read(bytes) : QByteArray();
    };
}

QString refusedArchiveText(const QString& path)
{
    // Call this only after a refusal: it has no answer for a good archive, and whatever matches no
    // shape ends as "is not a zip archive".
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return heldFromOpening(path) ? inUseText() : QStringLiteral("cannot be read: %1").arg(file.errorString());
    // Its end, where the archive is found, may be locked against this reader.
    if (bytesLockedByAnother(path))
        return inUseText();
    const RefusedArchive refused = refusedArchive(readerOf(file), file.size());
    switch (refused.shape) {
    case RefusedArchive::Damaged:
        return QStringLiteral("is a damaged zip archive");
    case RefusedArchive::Shifted:
        return QStringLiteral(
                   "has %1 bytes before its zip archive that the archive's offsets leave out (data put "
                   "in front without moving them), so it cannot be opened as it is")
            .arg(number(static_cast<std::uint64_t>(refused.shift)));
    case RefusedArchive::Gapped:
        return QStringLiteral(
                   "has %1 bytes between its entries that the archive's offsets leave out (surplus data "
                   "descriptors, or other bytes put in between), so it cannot be opened as it is")
            .arg(number(static_cast<std::uint64_t>(refused.shift)));
    case RefusedArchive::Split:
        return splitText();
    case RefusedArchive::ExtraTail:
        // Both texts go into one arg call, so that a "%2" within the entry's name is not taken for
        // a placeholder.
        return QStringLiteral(
                   "is a zip archive that the zip library refuses: the extra fields of %1 in its central "
                   "directory are followed by %2 bytes that are no extra field")
            .arg(quoted(QString::fromLatin1(refused.entry)), number(static_cast<std::uint64_t>(refused.shift)));
    case RefusedArchive::NotAZip:
        break;
    }
    return QStringLiteral("is not a zip archive");
}

QString archiveProblem(const QString& path, ZipInput& archive)
{
    if (QString whyNot = unreadablePackage(path); !whyNot.isEmpty())
        return whyNot;
    return archive.OpenZipFile(path.toStdWString()) ? QString() : refusedArchiveText(path);
}

} // namespace orlabrix::detail
