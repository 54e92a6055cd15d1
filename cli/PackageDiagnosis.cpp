#include "PackageDiagnosis.h"

#include "FileSizeLimit.h"
#include "Output.h"
#include "PathAccess.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PackageCheck.h>
#include <orlabrix/PathUtils.h>
#include <orlabrix/ZipInput.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orlabrix::cli {

namespace {

// The operations extract into a folder below the application data folder, creating
// it first where it is missing: so the nearest folder that exists must take new files.
QString unwritableDataFolder()
{
    const QString folder = QString::fromStdWString(PathUtils::GetAppDataLocalAppFolderPath());
    if (folder.isEmpty())
        return QStringLiteral("the application data folder, where the document is extracted, cannot be determined");
    QFileInfo existing(folder);
    while (!existing.exists() && !existing.isSymLink() && !existing.isRoot())
        existing.setFile(existing.absolutePath());
    if (!existing.isDir() || !existing.isWritable())
        return QStringLiteral("the application data folder %1, where the document is extracted, cannot be written")
            .arg(quoted(QDir::toNativeSeparators(folder)));
    return QString();
}

} // namespace

QString familyParametersEntry()
{
    return QStringLiteral("CustomData/FamilyParameters.xml");
}

QString editorVersionEntry()
{
    return QStringLiteral("CustomData/component_editor_version.xml");
}

QString unreadablePackage(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("the package path is empty");
    const QFileInfo info(path);
    if (!info.exists()) {
        if (info.isSymLink())
            return QStringLiteral("%1 is a link to nothing").arg(quoted(path));
        // A folder on the way that may not be entered hides whatever stands there.
        if (isAccessDenied(path)) {
            QFile file(path);
            (void)file.open(QIODevice::ReadOnly); // fails, and says so as for a closed file
            return QStringLiteral("cannot read %1: %2").arg(quoted(path), file.errorString());
        }
        return QStringLiteral("%1 does not exist").arg(quoted(path));
    }
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a package").arg(quoted(path));
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file").arg(quoted(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // In the update's words, rather than the system's for a sharing violation.
        const QString why = isHeldByAnother(path) ? QString::fromStdWString(KraZipUtils::UpdateFailureText(
                                                        KraZipUtils::UpdateFailure::PackageInUse))
                                                  : file.errorString();
        return QStringLiteral("cannot read %1: %2").arg(quoted(path), why);
    }
    return QString();
}

QString unreadableArchive(const QString& path)
{
    const QString whyNot = unreadablePackage(path);
    if (!whyNot.isEmpty())
        return whyNot;
    // The library's own words, as check gives them.
    const QString problem = QString::fromStdWString(PackageCheck::ArchiveProblem(path.toStdWString()));
    return problem.isEmpty() ? QString() : quoted(path) + QLatin1Char(' ') + problem;
}

QString unreadableEntry(const QString& path, const QString& entry)
{
    const QString whyNot = unreadableArchive(path);
    if (!whyNot.isEmpty())
        return whyNot;
    ZipInput archive;
    if (!archive.OpenZipFile(path.toStdWString()))
        return QStringLiteral("%1 cannot be opened").arg(quoted(path));
    // The reading operations refuse a package that other tools read otherwise.
    if (!archive.ReadsLastDirectory())
        return QStringLiteral("%1 is a damaged zip archive: it holds %2")
            .arg(quoted(path), QString::fromStdWString(KraZipUtils::UpdateFailureText(
                                   KraZipUtils::UpdateFailure::OtherDirectory)));
    if (!archive.GoToEntry(entry.toStdWString(), false))
        return QStringLiteral("%1 holds no %2").arg(quoted(path), entry);
    archive.CloseZipFile();
    const QString folder = unwritableDataFolder();
    if (!folder.isEmpty())
        return folder;
    return QString();
}

QString oversizedDocument(const QString& path, const QString& entry)
{
    ZipInput archive;
    if (!archive.OpenZipFile(path.toStdWString()))
        return QString();
    // The first entry of the name is the one the reading operations take.
    const std::wstring name = entry.toStdWString();
    const std::uint64_t count = archive.GetEntryCount();
    for (std::uint64_t index = 0; index < count; ++index) {
        ZipInput::EntryInfo info;
        if (!archive.GetEntryInfo(index, info) || info.name != name)
            continue;
        if (!info.sizeKnown)
            return QString();
        if (info.size > PackageCheck::MaxDocumentBytes)
            return QStringLiteral("%1: %2 is %3 bytes, more than the %4 bytes (%5 MiB) that a document may be")
                .arg(quoted(path), entry, QString::number(info.size), QString::number(PackageCheck::MaxDocumentBytes),
                     QString::number(PackageCheck::MaxDocumentBytes >> 20));
        const qint64 limit = fileSizeLimit();
        if (limit >= 0 && info.size > static_cast<std::uint64_t>(limit))
            return QStringLiteral("%1: %2 is %3 bytes, more than the %4 bytes that the file size limit (ulimit "
                                  "-f) lets a file have")
                .arg(quoted(path), entry, QString::number(info.size), QString::number(limit));
        return QString();
    }
    return QString();
}

} // namespace orlabrix::cli
