#include <orlabrix/KraZipUtils.h>

#include "package/FileReplacement.h"
#include "package/TemporaryFolder.h"

#include <orlabrix/PathUtils.h>
#include <orlabrix/ZipInput.h>
#include <orlabrix/ZipOutput.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <exception>
#include <map>
#include <thread>

namespace orlabrix {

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

// The new document is copied in under a fresh hidden name before the old one goes,
// so that it can never be given the old file's number: the writer takes a file
// with the number, size and times that extraction left for the extracted entry.
bool replaceDocument(const QString& workFolder, const QString& newXmlPath)
{
    const QString customData = workFolder + QStringLiteral("/CustomData");
    const QString target = customData + QStringLiteral("/FamilyParameters.xml");
    if (!PathUtils::EnsureFolderExists(customData.toStdWString()))
        return false;
    const QString staged = customData + QStringLiteral("/.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QFile::copy(newXmlPath, staged))
        return false;
    if (QFile::exists(target) && !QFile::remove(target))
        return false;
    return QFile::rename(staged, target);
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

} // namespace

// The new package is built under a temporary name beside the old one and moved over
// it only once it is complete and on the disk: until then the old package is never
// touched, so every failure leaves it as it was.
bool KraZipUtils::UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath)
{
    try {
        if (packagePath.empty() || newXmlPath.empty())
            return false;
        const QString package = QString::fromStdWString(packagePath);
        const QString newXml = QString::fromStdWString(newXmlPath);
        if (!QFile::exists(package) || !QFile::exists(newXml))
            return false;

        // Also refuses a folder, before anything is made beside it.
        detail::FileReplacement replacement(package);
        if (replacement.target().isEmpty())
            return false;
        detail::TemporaryFolder work(QFileInfo(package).path() + QLatin1Char('/')
                                           + QUuid::createUuid().toString());
        if (!PathUtils::EnsureFolderExists(work.path().toStdWString()))
            return false;

        ZipInput input;
        if (!input.OpenZipFile(replacement.target().toStdWString()))
            return false;
        if (!input.TakeAll(work.path().toStdWString())) {
            input.CloseZipFile();
            return false;
        }

        if (!replaceDocument(work.path(), newXml))
            return false;
        const TopLevel listing = listTopLevel(work.path());

        // The input stays open while the new archive is written: entries whose files
        // are untouched are copied from it as they are stored, and only what this
        // very open of the package gave can be written back.
        ZipOutput output;
        if (!output.OpenZipFile(replacement.temporaryPath().toStdWString(), ZipOutput::EnZipCreate)
            || !output.CopyUnchangedEntriesFrom(input)) {
            input.CloseZipFile();
            return false;
        }
        const bool written = writeArchive(output, listing);
        input.CloseZipFile();
        if (!written)
            return false;
        // The work folder is of no more use: it goes while the new package is
        // flushed and moved into place, which mostly waits for the disk.
        const BackgroundRemoval removal(work);
        return replacement.commit();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace orlabrix
