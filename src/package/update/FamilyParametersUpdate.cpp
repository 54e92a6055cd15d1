#include <orlabrix/KraZipUtils.h>

#include "files/RegularFile.h"
#include "package/document/DocumentProblem.h"
#include "package/update/FileReplacement.h"
#include "package/check/LandingPaths.h"
#include "package/read/PackageDiagnosis.h"
#include "package/read/SingleEntryExtraction.h"
#include "package/update/UpdateFailure.h"

#include "ZipInputLayout.h"

#include <orlabrix/ZipInput.h>
#include <orlabrix/Cancellation.h>
#include <orlabrix/ZipUpdate.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <string>
#include <utility>
#include <vector>

namespace orlabrix {

using namespace detail;

namespace {

// The package's file, as the new version is read from the old one and written
// beside it.
class PackageFiles final : public ZipUpdate::FileAccess
{
public:
    explicit PackageFiles(FileReplacement& package) : m_package(package) {}

    std::uint64_t ArchiveSize() override { return static_cast<std::uint64_t>(std::max<qint64>(m_package.size(), 0)); }
    std::int64_t ReadArchive(std::uint64_t offset, void* data, std::size_t length) override
    {
        return m_package.readAt(offset, static_cast<char*>(data), static_cast<qint64>(length));
    }
    bool CreateNewVersion() override { return m_package.createTemporary(m_creation); }
    bool WriteNewVersion(std::uint64_t offset, const void* data, std::size_t length) override
    {
        return m_package.writeTemporary(offset, static_cast<const char*>(data), static_cast<qint64>(length));
    }
    // The commit flushes it, once it has its final mode.
    bool FinishNewVersion() override { return true; }
    void DiscardNewVersion() override { m_package.discardTemporary(); }

    // Why the new version's file could not be made, where it could not.
    const UpdateReport& creation() const { return m_creation; }

private:
    FileReplacement& m_package;
    UpdateReport m_creation;
};

// Below this many entries a thread of its own costs more than the step it takes.
constexpr std::size_t concurrentFrom = 10000;

// Runs first on a thread of its own while second runs on this one, and gives the
// exception of either once both have ended; one after the other for a small package.
template <typename First, typename Second>
void runBoth(std::size_t entries, const First& first, const Second& second)
{
    if (entries < concurrentFrom) {
        first();
        second();
        return;
    }
    std::exception_ptr failed;
    std::thread helper([&] {
        try {
            first();
        } catch (...) {
            failed = std::current_exception();
        }
    });
    try {
        second();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failed)
        std::rethrow_exception(failed);
}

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

// The new document, read once to its end (a file of the system's own may say it is
// empty) as a regular file; no more than the reading operations take.
bool readDocument(const QString& path, std::string& bytes, UpdateReport& report)
{
    const UpdateFailure problem =
        problemWithFile(path, UpdateFailure::DocumentMissing, UpdateFailure::DocumentNotRegularFile);
    if (problem != UpdateFailure::None)
        return refuse(report, problem, path);
    QFile document(path);
    OpenFailure why = OpenFailure::None;
    if (!openRegularFile(document, &why))
        return refuse(report, documentFailure(why), path);
    // What the system says of its size may be short, never long.
    if (static_cast<std::uint64_t>(document.size()) > documentSizeLimit)
        return refuse(report, UpdateFailure::DocumentTooLarge, path);
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(document.size()));
    std::string buffer(1024 * 1024, '\0');
    for (;;) {
        const qint64 got = document.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (got < 0)
            return refuse(report, UpdateFailure::Other, path);
        if (got == 0)
            return true;
        if (bytes.size() + static_cast<std::uint64_t>(got) > documentSizeLimit)
            return refuse(report, UpdateFailure::DocumentTooLarge, path);
        bytes.append(buffer, 0, static_cast<std::size_t>(got));
    }
}

// Whether the document read is well-formed XML as the reading operations read it:
// the bytes that are then written, not the file again, which an editor saving it
// may have replaced meanwhile.
bool wellFormed(const QString& path, const std::string& bytes, UpdateReport& report)
{
    QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    QBuffer buffer(&view);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<QString> problem = documentProblem(buffer, [] { return Cancellation::IsCancelled(); });
    if (!problem)
        return refuse(report, UpdateFailure::Cancelled);
    return problem->isEmpty() || refuse(report, UpdateFailure::DocumentNotWellFormed, path, *problem);
}

// What the update makes of the package's entries: the order it writes them in and
// where the document stands now.
struct Plan
{
    NameTable names; // by index, as ZipInput decodes them
    std::vector<bool> folders;
    std::vector<std::uint64_t> order;
    std::uint64_t document = ZipUpdate::NoEntry;
};

// Every entry's name, refusing one that leads out of the folder the package is
// extracted into, and a link.
PackageProblem collectEntries(ZipInput& input, Plan& plan)
{
    const auto count = static_cast<std::size_t>(input.GetEntryCount());
    plan.folders.assign(count, false);
    for (std::size_t index = 0; index < count; ++index) {
        ZipInput::EntryInfo info;
        if (!input.GetEntryInfo(index, info))
            return {UpdateFailure::DamagedPackage, QString()};
        const QString name = QString::fromStdWString(info.name);
        if (!info.contained)
            return {UpdateFailure::UnsafeEntryName, name};
        if (info.isLink)
            return {UpdateFailure::UnsupportedEntry, name};
        plan.folders[index] = info.isFolder;
        plan.names.append(name);
    }
    return {};
}

// The order of the new version, refusing two entries of one path, a file and a
// folder of one path, and anything standing where the document goes.
PackageProblem arrangeEntries(Plan& plan)
{
    const std::size_t count = plan.names.size();
    const std::vector<bool> unsafe(count, false);
    LandingPaths paths(plan.names, unsafe);
    for (std::size_t index = 0; index < count; ++index) {
        // The name itself, not a copy, where it is its path.
        if (!spellsItsLandingPath(plan.names[index]))
            paths.respell(index, landingPath(plan.names[index].toString()));
    }
    const QString document = familyParametersEntryName();
    const QString customData = QStringLiteral("CustomData");
    for (std::size_t index = 0; index < count; ++index) {
        const QStringView path = paths[index];
        if (path == customData && !plan.folders[index])
            return {UpdateFailure::DocumentPlaceTaken, customData};
        const bool belowDocument =
            path.size() > document.size() && path.startsWith(document) && path.at(document.size()) == QLatin1Char('/');
        if ((path == document && plan.folders[index]) || belowDocument)
            return {UpdateFailure::DocumentPlaceTaken, document};
        if (path == document && plan.document == ZipUpdate::NoEntry)
            plan.document = index;
    }
    // The two sorts, each on a thread of its own.
    std::vector<std::uint64_t> order;
    Landings landings;
    runBoth(
        count, [&] { order = updateOrder(paths, plan.folders); }, [&] { landings = landingsOf(paths, plan.folders); });
    for (std::size_t index = 0; index < count; ++index) {
        if (landings.duplicateOf.contains(index))
            return {UpdateFailure::DuplicateEntry, plan.names[index].toString()};
        if (landings.conflicts.contains(index))
            return {UpdateFailure::PathConflict, plan.names[index].toString()};
    }
    plan.order = std::move(order);
    return {};
}

// An entry whose local header says otherwise than the central directory, or whose
// data runs into the next entry: readers would not agree on what the package holds,
// and a copy of an overlapping one multiplies the data it shares.
PackageProblem layoutProblem(const ArchiveLayout& layout, const Plan& plan)
{
    if (!layout.disagreeingEntries.empty())
        return {UpdateFailure::InconsistentEntry,
                plan.names[static_cast<std::size_t>(layout.disagreeingEntries.front())].toString()};
    std::vector<std::size_t> placed;
    placed.reserve(layout.entries.size());
    for (std::size_t index = 0; index < layout.entries.size(); ++index) {
        if (layout.entries[index].known)
            placed.push_back(index);
    }
    std::sort(placed.begin(), placed.end(), [&](std::size_t a, std::size_t b) {
        return layout.entries[a].headerOffset < layout.entries[b].headerOffset;
    });
    // The entry whose header lies within the one before it in the file.
    for (std::size_t at = 1; at < placed.size(); ++at) {
        if (layout.entries[placed[at - 1]].end > layout.entries[placed[at]].headerOffset)
            return {UpdateFailure::InconsistentEntry, plan.names[placed[at]].toString()};
    }
    return {};
}

UpdateFailure layoutFailure(ArchiveLayout::EnFailure failure, const FileReplacement& package)
{
    switch (failure) {
    case ArchiveLayout::EnStopped:
        return UpdateFailure::Cancelled;
    case ArchiveLayout::EnChanged:
        return UpdateFailure::PackageChanged;
    case ArchiveLayout::EnCannotOpen:
    case ArchiveLayout::EnCannotRead:
        return package.unchanged() ? unreadableArchive(package) : UpdateFailure::PackageChanged;
    default:
        return UpdateFailure::Other;
    }
}

// Every entry read through to its end, its CRC and sizes checked, as extraction would.
PackageProblem unreadableEntry(ZipInput& input, const Plan& plan)
{
    std::uint64_t failed = 0;
    switch (input.VerifyAllEntries(failed)) {
    case ZipInput::EnEntrySound:
        return {};
    case ZipInput::EnEntryStopped:
        return {UpdateFailure::Cancelled, QString()};
    case ZipInput::EnEntryUnsupported:
        return {UpdateFailure::UnsupportedEntry, plan.names[static_cast<std::size_t>(failed)].toString()};
    case ZipInput::EnEntryMissing:
        return {UpdateFailure::Other, QString()};
    default:
        return {UpdateFailure::DamagedPackage, plan.names[static_cast<std::size_t>(failed)].toString()};
    }
}

// Opens the package, refuses what the new version could not carry, and checks every
// entry; plan then holds what the new version is made of.
bool inspect(FileReplacement& package, Plan& plan, UpdateReport& report)
{
    ZipInput input;
    ArchiveLayout layout;
    if (!OpenZipFileLaidOut(input, package.target().toStdWString(), layout)) {
        const UpdateFailure failure = layoutFailure(layout.failure, package);
        // libzip refuses a whole archive for one entry marked as UTF-8 that is not:
        // that entry is named.
        PackageFiles files(package);
        std::uint64_t index = 0;
        std::string name;
        if (failure == UpdateFailure::DamagedPackage && ZipUpdate::FindMisspeltEntry(files, index, name))
            return refuse(report, failure, QString::fromLatin1(name.data(), static_cast<int>(name.size())));
        return refuse(report, failure, failure == UpdateFailure::Cancelled ? QString() : package.target());
    }
    // The archive opened the path anew: it must be the file that was locked.
    if (!package.unchanged())
        return refuse(report, UpdateFailure::PackageChanged, package.target());
    if (hasLeadingBytes(package, input))
        return refuse(report, UpdateFailure::LeadingBytes, package.target());
    if (!input.ReadsLastDirectory())
        return refuse(report, UpdateFailure::OtherDirectory, package.target());
    PackageProblem problem = collectEntries(input, plan);
    if (problem.failure == UpdateFailure::None)
        problem = layoutProblem(layout, plan);
    layout = ArchiveLayout();
    if (problem.failure != UpdateFailure::None)
        return refuse(report, problem.failure, problem.entry);
    // The order is worked out from the names alone while the entries are read.
    PackageProblem arranged;
    PackageProblem unreadable;
    runBoth(
        plan.names.size(), [&] { arranged = arrangeEntries(plan); },
        [&] { unreadable = unreadableEntry(input, plan); });
    problem = arranged;
    if (problem.failure == UpdateFailure::None)
        problem = unreadable;
    if (problem.failure != UpdateFailure::None)
        return refuse(report, problem.failure, problem.entry);
    return true;
}

// The name of the entry at index, read again for a refusal.
QString entryNameAt(const QString& package, std::uint64_t index)
{
    ZipInput input;
    ZipInput::EntryInfo info;
    if (!input.OpenZipFile(package.toStdWString()) || !input.GetEntryInfo(index, info))
        return package;
    return QString::fromStdWString(info.name);
}

UpdateFailure openingFailure(ZipUpdate::EnFailure failure, const FileReplacement& package)
{
    switch (failure) {
    case ZipUpdate::EnReadError:
        return package.unchanged() ? UpdateFailure::Other : UpdateFailure::PackageChanged;
    case ZipUpdate::EnNotAnArchive:
    case ZipUpdate::EnUnexpectedDirectory:
        return UpdateFailure::DamagedPackage;
    case ZipUpdate::EnEndRecordInComment:
        return UpdateFailure::EndRecordInComment;
    case ZipUpdate::EnCancelled:
        return UpdateFailure::Cancelled;
    default:
        return UpdateFailure::Other;
    }
}

} // namespace

bool KraZipUtils::UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath)
{
    UpdateReport report;
    return UpdateFamilyParameterXml(std::move(packagePath), std::move(newXmlPath), report);
}

// The new package is written beside the old one by copying the old one's entries as
// they are stored, and moved over it only once it is complete and on the disk: until
// then the old package is never touched, so every failure leaves it as it was.
bool KraZipUtils::UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath, UpdateReport& report)
{
    return UpdateFamilyParameterXml(std::move(packagePath), std::move(newXmlPath), UpdateOptions(), report);
}

bool KraZipUtils::UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath,
                                           const UpdateOptions& options, UpdateReport& report)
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
        std::string document;
        const QString documentPath = QString::fromStdWString(newXmlPath);
        if (!readDocument(documentPath, document, report))
            return false;
        if (options.requireWellFormedDocument && !wellFormed(documentPath, document, report))
            return false;

        // From here until the new package is in place, other updates of it wait.
        FileReplacement replacement(package);
        if (!replacement.lock(options, report))
            return false;
        Plan plan;
        if (!inspect(replacement, plan, report))
            return false;
        if (Cancellation::IsCancelled())
            return refuse(report, UpdateFailure::Cancelled);

        // The names go before the new version's archive holds its own.
        plan.names = NameTable();
        std::vector<bool>().swap(plan.folders);
        PackageFiles files(replacement);
        ZipUpdate update;
        if (!update.OpenZipFile(files, std::move(plan.order))) {
            if (update.GetFailure() == ZipUpdate::EnUncopyableEntry)
                return refuse(report, UpdateFailure::UnsupportedEntry,
                              entryNameAt(replacement.target(), update.GetFailedEntry()));
            return refuse(report, openingFailure(update.GetFailure(), replacement), replacement.target());
        }
        const bool given =
            plan.document == ZipUpdate::NoEntry
                ? update.AddEntry(familyParametersEntryName().toStdWString(), std::move(document))
                : update.ReplaceEntry(plan.document, familyParametersEntryName().toStdWString(), std::move(document));
        if (!given)
            return refuse(report, UpdateFailure::Other, replacement.target());
        if (!update.CloseZipFile()) {
            switch (update.GetFailure()) {
            case ZipUpdate::EnCancelled:
                return refuse(report, UpdateFailure::Cancelled);
            case ZipUpdate::EnWriteError:
                if (files.creation().failure != UpdateFailure::None) {
                    report = files.creation();
                    return false;
                }
                report = replacement.writeFailure();
                return false;
            default:
                return refuse(report, openingFailure(update.GetFailure(), replacement), replacement.target());
            }
        }
        // Stopped now, the update still leaves the old package in place.
        if (Cancellation::IsCancelled())
            return refuse(report, UpdateFailure::Cancelled);
        return replacement.commit(report);
    } catch (const std::exception&) {
        return refuse(report, UpdateFailure::Other);
    }
}

} // namespace orlabrix
