#include <orlabrix/KraZipUtils.h>

#include "cipher/RegularFile.h"
#include "package/FileReplacement.h"
#include "package/PackageDiagnosis.h"
#include "package/PrivateFolder.h"
#include "package/SingleEntryExtraction.h"
#include "package/TemporaryFolder.h"
#include "package/UpdateFailure.h"
#include "package/WriteFailure.h"

#include <orlabrix/PathUtils.h>
#include <orlabrix/ZipInput.h>
#include <orlabrix/ZipOutput.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdint>
#include <exception>
#include <map>
#include <thread>
#include <utility>

namespace orlabrix {

using namespace detail;

namespace {

// Ordinal order of UTF-16 code units, whatever the width of wchar_t here.
struct Utf16Order
{
    bool operator()(const std::wstring& a, const std::wstring& b) const
    {
        return QString::fromStdWString(a) < QString::fromStdWString(b);
    }
};

using EntryList = std::map<std::wstring, std::wstring, Utf16Order>; // entry name -> path on disk

struct TopLevel
{
    EntryList files;
    EntryList folders;
};

// The work folder's direct entries, hidden ones too: whatever the package held goes
// back into it.
TopLevel listTopLevel(const QString& workFolder)
{
    TopLevel listing;
    const QDir folder(workFolder);
    QDirIterator it(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        // One level deep, the path relative to the work folder is the entry's name.
        EntryList& list = it.fileInfo().isFile() ? listing.files : listing.folders;
        list.emplace(it.fileName().toStdWString(), it.filePath().toStdWString());
    }
    return listing;
}

// Copies the new document, read to its end (a file of the system's own may say it is
// empty), to path; refuses more than the reading operations take.
bool copyDocument(QFile& document, const QString& path, const QString& folder, UpdateReport& report)
{
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return refuse(report, writeFailureIn(folder, document.size()), folder);
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = document.read(buffer.data(), buffer.size());
        if (got < 0)
            return refuse(report, UpdateFailure::Other, document.fileName());
        if (got == 0)
            break;
        total += got;
        if (static_cast<std::uint64_t>(total) > documentSizeLimit)
            return refuse(report, UpdateFailure::DocumentTooLarge, document.fileName());
        if (copy.write(buffer.constData(), got) != got)
            return refuse(report, writeFailureIn(folder, got), folder);
    }
    copy.close();
    if (copy.error() != QFileDevice::NoError)
        return refuse(report, writeFailureIn(folder, total), folder);
    return true;
}

// The new document is copied in under a fresh hidden name before the old one goes,
// so that it can never be given the old file's number: the writer takes a file
// with the number, size and times that extraction left for the extracted entry.
bool replaceDocument(const QString& workFolder, QFile& document, UpdateReport& report)
{
    const QString customData = workFolder + QStringLiteral("/CustomData");
    const QString target = customData + QStringLiteral("/FamilyParameters.xml");
    const QFileInfo folder(customData);
    if (folder.exists() && !folder.isDir())
        return refuse(report, UpdateFailure::DocumentPlaceTaken, QStringLiteral("CustomData"));
    if (!PathUtils::EnsureFolderExists(customData.toStdWString()))
        return refuse(report, writeFailureIn(workFolder, 0), workFolder);
    const QString staged = customData + QStringLiteral("/.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!copyDocument(document, staged, customData, report))
        return false;
    const QFileInfo old(target);
    if (old.isDir() && !old.isSymLink())
        return refuse(report, UpdateFailure::DocumentPlaceTaken, familyParametersEntryName());
    if ((old.exists() || old.isSymLink()) && !QFile::remove(target))
        return refuse(report, UpdateFailure::Other, target);
    if (!QFile::rename(staged, target))
        return refuse(report, UpdateFailure::Other, target);
    return true;
}

bool writeArchive(ZipOutput& archive, const TopLevel& listing)
{
    for (const auto& [name, path] : listing.files) {
        if (!archive.PutFileEntry(path, name))
            return false;
    }
    for (const auto& [name, path] : listing.folders) {
        if (!archive.PutDirEntry(path, name))
            return false;
    }
    archive.CloseZipFile();
    return archive.IsComplete();
}

// Removes a folder on a thread of its own, and waits for it on every way out.
class BackgroundRemoval
{
public:
    explicit BackgroundRemoval(detail::TemporaryFolder& folder) : m_thread([&folder] { folder.remove(); }) {}
    ~BackgroundRemoval() { m_thread.join(); }
    BackgroundRemoval(const BackgroundRemoval&) = delete;
    BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;

private:
    std::thread m_thread;
};

UpdateFailure documentFailure(OpenFailure why)
{
    switch (why) {
    case OpenFailure::Missing:
        return UpdateFailure::DocumentMissing;
    case OpenFailure::PermissionDenied:
        return UpdateFailure::PermissionDenied;
    case OpenFailure::NotRegular:
        return UpdateFailure::DocumentNotRegularFile;
    default:
        return UpdateFailure::Other;
    }
}

// Opens the new document as a regular file, or says why it cannot be used.
bool openDocument(QFile& document, UpdateReport& report)
{
    const QString path = document.fileName();
    const UpdateFailure problem =
        problemWithFile(path, UpdateFailure::DocumentMissing, UpdateFailure::DocumentNotRegularFile);
    if (problem != UpdateFailure::None)
        return refuse(report, problem, path);
    OpenFailure why = OpenFailure::None;
    if (!openRegularFile(document, &why))
        return refuse(report, documentFailure(why), path);
    // What the system says of its size may be short (it is read to its end later),
    // never long.
    if (static_cast<std::uint64_t>(document.size()) > documentSizeLimit)
        return refuse(report, UpdateFailure::DocumentTooLarge, path);
    return true;
}

// Why TakeAll failed, looked at before anything it wrote is removed.
UpdateFailure extractionFailure(ZipInput& input, const FileReplacement& package, const QString& work,
                                QString& subject)
{
    subject = QFileInfo(work).path();
    if (!package.unchanged()) {
        subject = package.target();
        return UpdateFailure::PackageChanged;
    }
    const PackageProblem named = refusedNames(input);
    if (named.failure != UpdateFailure::None) {
        subject = named.entry;
        return named.failure;
    }
    const UpdateFailure room = writeFailureIn(work, largestEntry(input) + 1);
    if (room != UpdateFailure::Other)
        return room;
    const PackageProblem read = unreadableEntry(input);
    if (read.failure != UpdateFailure::None) {
        subject = read.entry;
        return read.failure;
    }
    return UpdateFailure::Other;
}

} // namespace

bool KraZipUtils::UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath)
{
    UpdateReport report;
    return UpdateFamilyParameterXml(std::move(packagePath), std::move(newXmlPath), report);
}

// The new package is built under a temporary name beside the old one and moved over
// it only once it is complete and on the disk: until then the old package is never
// touched, so every failure leaves it as it was.
bool KraZipUtils::UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath, UpdateReport& report)
{
    report = UpdateReport();
    try {
        if (packagePath.empty())
            return refuse(report, UpdateFailure::PackageMissing);
        if (newXmlPath.empty())
            return refuse(report, UpdateFailure::DocumentMissing);
        const QString package = QString::fromStdWString(packagePath);
        // Also refuses a folder, before anything is made beside it.
        const UpdateFailure packageProblem =
            problemWithFile(package, UpdateFailure::PackageMissing, UpdateFailure::NotARegularFile);
        if (packageProblem != UpdateFailure::None)
            return refuse(report, packageProblem, package);
        QFile document(QString::fromStdWString(newXmlPath));
        if (!openDocument(document, report))
            return false;

        // From here until the new package is in place, other updates of it wait.
        FileReplacement replacement(package);
        if (!replacement.lock(report))
            return false;
        const QString folder = QFileInfo(replacement.target()).path();
        TemporaryFolder work(QFileInfo(package).path() + QLatin1Char('/') + QUuid::createUuid().toString());
        const UpdateFailure made = createPrivateFolder(work.path());
        if (made != UpdateFailure::None)
            return refuse(report, made, QFileInfo(package).path());

        ZipInput input;
        if (!input.OpenZipFile(replacement.target().toStdWString()))
            return refuse(report, replacement.unchanged() ? unreadableArchive(replacement) : UpdateFailure::PackageChanged,
                          replacement.target());
        // The archive opened the path anew: it must be the file that was locked.
        if (!replacement.unchanged())
            return refuse(report, UpdateFailure::PackageChanged, replacement.target());
        if (hasLeadingBytes(replacement, input))
            return refuse(report, UpdateFailure::LeadingBytes, replacement.target());
        if (!input.TakeAll(work.path().toStdWString())) {
            if (ZipOutput::IsCancelled())
                return refuse(report, UpdateFailure::Cancelled);
            QString subject;
            const UpdateFailure failure = extractionFailure(input, replacement, work.path(), subject);
            input.CloseZipFile();
            return refuse(report, failure, subject);
        }

        if (!replaceDocument(work.path(), document, report))
            return false;
        const qint64 documentSize = document.size();
        document.close();
        const TopLevel listing = listTopLevel(work.path());

        // The input stays open while the new archive is written: entries whose files
        // are untouched are copied from it as they are stored, and only what this
        // very open of the package gave can be written back.
        ZipOutput output;
        if (!output.OpenZipFile(replacement.temporaryPath().toStdWString(), ZipOutput::EnZipCreate))
            return refuse(report, UpdateFailure::Other, replacement.temporaryPath());
        if (!output.CopyUnchangedEntriesFrom(input)) {
            // With every entry one that can be carried, the link fails only over the
            // archive comment, which libzip writes again only when it takes it as text.
            const PackageProblem uncarried = uncarriedEntry(input);
            if (uncarried.failure == UpdateFailure::None)
                return refuse(report, UpdateFailure::UncarriableComment, replacement.target());
            return refuse(report, uncarried.failure, uncarried.entry);
        }
        const bool written = writeArchive(output, listing);
        input.CloseZipFile();
        if (!written) {
            if (ZipOutput::IsCancelled())
                return refuse(report, UpdateFailure::Cancelled);
            if (!replacement.unchanged())
                return refuse(report, UpdateFailure::PackageChanged, replacement.target());
            return refuse(report, writeFailureIn(folder, replacement.size() + documentSize), folder);
        }
        // Stopped now, the update still leaves the old package in place.
        if (ZipOutput::IsCancelled())
            return refuse(report, UpdateFailure::Cancelled);
        // The work folder is of no more use: it goes while the new package is
        // flushed and moved into place, which mostly waits for the disk.
        const BackgroundRemoval removal(work);
        return replacement.commit(report);
    } catch (const std::exception&) {
        return refuse(report, UpdateFailure::Other);
    }
}

} // namespace orlabrix
