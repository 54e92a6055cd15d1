#include "package/read/SingleEntryExtraction.h"

#include "files/RegularFile.h"
#include "files/FileInUse.h"
#include "package/update/FileReplacement.h"
#include "package/read/PackageDiagnosis.h"

#include <orlabrix/Cancellation.h>
#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PathUtils.h>
#include <orlabrix/ZipInput.h>

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace orlabrix::detail {

QString familyParametersEntryName()
{
    return QString::fromWCharArray(KraZipUtils::FamilyParametersDocument);
}

QString editorVersionEntryName()
{
    return QString::fromWCharArray(KraZipUtils::EditorVersionDocument);
}

namespace {

// Opens the package as held, or says why it cannot be.
bool openPackage(const QString& path, QFile& held, ReadReport& report)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (info.isSymLink()) {
            setRead(report, ReadFailure::BrokenLink, path);
            return false;
        }
        // A folder on the way that may not be entered hides whatever stands there.
        if (problemWithFile(path, UpdateFailure::PackageMissing, UpdateFailure::NotARegularFile)
            != UpdateFailure::PermissionDenied) {
            setRead(report, ReadFailure::PackageMissing, path);
            return false;
        }
    } else if (info.isDir()) {
        setRead(report, ReadFailure::PackageIsFolder, path);
        return false;
    }
    OpenFailure why = OpenFailure::None;
    if (openRegularFile(held, &why))
        return true;
    switch (why) {
    case OpenFailure::Missing:
        setRead(report, ReadFailure::PackageMissing, path);
        break;
    case OpenFailure::NotRegular:
        setRead(report, QFileInfo(path).isDir() ? ReadFailure::PackageIsFolder : ReadFailure::NotARegularFile, path);
        break;
    default: {
        if (heldFromOpening(path)) {
            setRead(report, ReadFailure::PackageInUse, path);
            break;
        }
        // The system's words, as a plain open gives them: it fails as this one did.
        QFile plain(path);
        (void)plain.open(QIODevice::ReadOnly);
        setRead(report, why == OpenFailure::PermissionDenied ? ReadFailure::PermissionDenied : ReadFailure::Other, path,
                plain.errorString());
        break;
    }
    }
    return false;
}

// Why the zip library refused the package, told from the held file: the very bytes
// it was given, whatever stands at the path by now.
void refusedPackage(const QString& path, QFile& held, ReadReport& report)
{
    if (bytesLockedByAnother(path)) {
        setRead(report, ReadFailure::PackageInUse, path);
        return;
    }
    const ByteReader read = [&held](qint64 offset, int bytes) {
        return offset >= 0 && held.seek(offset) ? held.read(bytes) : QByteArray();
    };
    const RefusedArchive refused = refusedArchive(read, held.size());
    switch (refused.shape) {
    case RefusedArchive::NotAZip:
        setRead(report, ReadFailure::NotAZipArchive, path);
        return;
    case RefusedArchive::Damaged:
        setRead(report, ReadFailure::DamagedPackage, path);
        return;
    case RefusedArchive::Shifted:
        setRead(report, ReadFailure::LeadingBytes, path, QString::number(refused.shift));
        return;
    case RefusedArchive::Gapped:
        setRead(report, ReadFailure::BytesBetweenEntries, path, QString::number(refused.shift));
        return;
    case RefusedArchive::Split:
        setRead(report, ReadFailure::SplitArchive, path);
        return;
    case RefusedArchive::ExtraTail:
        setRead(report, ReadFailure::ExtraFieldTail, QString::fromLatin1(refused.entry),
                QString::number(refused.shift));
        return;
    }
}

// Why the current entry, entryName, did not extract into folder, from what the
// central directory says of it and, where that says nothing, a reading of its data
// in the archive still open.
void untakenEntry(ZipInput& archive, const QString& entryName, const QString& folder, ReadReport& report)
{
    const std::wstring name = entryName.toStdWString();
    const std::uint64_t count = archive.GetEntryCount();
    // The first entry of the name is the one taken.
    for (std::uint64_t index = 0; index < count; ++index) {
        ZipInput::EntryInfo info;
        if (!archive.GetEntryInfo(index, info) || info.name != name)
            continue;
        if (info.sizeKnown && info.size > documentSizeLimit)
            return setRead(report, ReadFailure::DocumentTooLarge, entryName, QString::number(info.size));
        const qint64 limit = fileSizeLimit();
        if (info.sizeKnown && limit >= 0 && info.size > static_cast<std::uint64_t>(limit))
            return setRead(report, ReadFailure::FileSizeLimit, entryName, QString::number(info.size));
        if (info.isLink || !info.methodReadable)
            return setRead(report, ReadFailure::UnsupportedDocument, entryName);
        switch (
            archive.VerifyEntry(index, documentSizeLimit, [](std::uint64_t) { return !Cancellation::IsCancelled(); })) {
        case ZipInput::EnEntrySound:
            // It reads whole, so writing the copy failed.
            return setRead(report, ReadFailure::DataFolderUnwritable, folder);
        case ZipInput::EnEntryStopped:
            return setRead(report, ReadFailure::Cancelled);
        case ZipInput::EnEntryUnsupported:
            return setRead(report, ReadFailure::UnsupportedDocument, entryName);
        case ZipInput::EnEntryTooLarge:
            return setRead(report, ReadFailure::DocumentTooLarge, entryName, QString::number(info.size));
        default:
            return setRead(report, ReadFailure::DamagedDocument, entryName);
        }
    }
    setRead(report, ReadFailure::Other, entryName);
}

} // namespace

std::optional<ExtractedEntry> extractSingleEntry(const std::wstring& packagePath, const QString& entryName,
                                                 ReadReport& report)
{
    report = ReadReport();
    if (packagePath.empty()) {
        setRead(report, ReadFailure::PackageMissing);
        return std::nullopt;
    }
    const QString path = QString::fromStdWString(packagePath);
    QFile held(path);
    // Nothing there: no folder is made.
    if (!QFile::exists(path)) {
        (void)openPackage(path, held, report);
        if (report.failure == ReadFailure::None)
            setRead(report, ReadFailure::PackageChanged, path); // it came meanwhile
        return std::nullopt;
    }
    // Without a known base the folder would land at the file-system root. A package
    // that cannot be read is told before the folder, as the one thing to mend first.
    const QString base = QString::fromStdWString(PathUtils::GetAppDataLocalAppFolderPath());
    ExtractedEntry entry;
    bool folderMade = false;
    if (!base.isEmpty()) {
        entry.folder = TemporaryFolder(base + QLatin1Char('/') + QUuid::createUuid().toString());
        folderMade = PathUtils::EnsureFolderExists(entry.folder.path().toStdWString());
    }
    const std::wstring folder = entry.folder.path().toStdWString();
    if (!openPackage(path, held, report))
        return std::nullopt;

    // The archive opens the path anew, at once: the file held must be the one there,
    // so that its bytes are those the archive meets. Once it has opened, a file put
    // at the path changes nothing of the answer.
    if (!stillAtPath(held, path)) {
        setRead(report, ReadFailure::PackageChanged, path);
        return std::nullopt;
    }
    ZipInput archive;
    archive.SetEntrySizeLimit(documentSizeLimit);
    if (!archive.OpenZipFile(packagePath)) {
        if (Cancellation::IsCancelled())
            setRead(report, ReadFailure::Cancelled);
        else
            refusedPackage(path, held, report);
        return std::nullopt;
    }
    held.close();
    // A package that libzip reads otherwise than other tools is refused as damaged.
    if (!archive.ReadsLastDirectory()) {
        archive.CloseZipFile();
        setRead(report, ReadFailure::OtherDirectory, path);
        return std::nullopt;
    }
    if (!archive.GoToEntry(entryName.toStdWString(), false)) {
        archive.CloseZipFile();
        setRead(report, ReadFailure::NoDocument, entryName);
        return std::nullopt;
    }
    if (!folderMade) {
        archive.CloseZipFile();
        setRead(report, base.isEmpty() ? ReadFailure::DataFolderUnknown : ReadFailure::DataFolderUnwritable, base);
        return std::nullopt;
    }
    // The folder is new and ours alone, and goes away with the call: a scratch copy
    // needs no flush to disk.
    const bool taken = archive.TakeCurrentEntryAsScratch(folder);
    if (!taken) {
        if (Cancellation::IsCancelled())
            setRead(report, ReadFailure::Cancelled);
        else
            untakenEntry(archive, entryName, base, report);
    }
    archive.CloseZipFile();
    if (!taken)
        return std::nullopt;

    entry.filePath = entry.folder.path() + QLatin1Char('/') + entryName;
    if (!QFile::exists(entry.filePath)) {
        setRead(report, ReadFailure::Other, entryName);
        return std::nullopt;
    }
    return entry;
}

ExtractedDocument::ExtractedDocument(const std::wstring& packagePath, const QString& entryName, ReadReport& report)
    : m_entry(extractSingleEntry(packagePath, entryName, report))
{
    if (!m_entry)
        return;
    m_file.setFileName(m_entry->filePath);
    if (!m_file.open(QIODevice::ReadOnly))
        setRead(report, KraZipUtils::ReadFailure::Other, entryName, m_file.errorString());
}

} // namespace orlabrix::detail
