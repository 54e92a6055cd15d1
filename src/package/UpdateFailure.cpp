#include "package/UpdateFailure.h"

#include <orlabrix/PackageCheck.h>

#include <iterator>

namespace orlabrix {

namespace {

struct Naming
{
    KraZipUtils::UpdateFailure failure;
    const char* code;
    const wchar_t* text;
};

// The text of DocumentTooLarge names the bound.
static_assert(PackageCheck::MaxDocumentBytes == std::uint64_t(256) << 20,
              "say the new bound in DocumentTooLarge's text");

// Codes are read by scripts: once released, a code is never changed.
constexpr Naming namings[] = {
    {KraZipUtils::UpdateFailure::None, "none", L""},
    {KraZipUtils::UpdateFailure::PackageMissing, "package_missing", L"no package file"},
    {KraZipUtils::UpdateFailure::DocumentMissing, "document_missing", L"no document file"},
    {KraZipUtils::UpdateFailure::PermissionDenied, "permission_denied", L"permission denied"},
    {KraZipUtils::UpdateFailure::NotARegularFile, "not_a_regular_file", L"not a regular file"},
    {KraZipUtils::UpdateFailure::DocumentNotRegularFile, "document_not_regular_file",
     L"the document is not a regular file"},
    {KraZipUtils::UpdateFailure::DocumentTooLarge, "document_too_large", L"the document is larger than 256 MiB"},
    {KraZipUtils::UpdateFailure::NotAZipArchive, "not_a_zip_archive", L"not a zip archive"},
    {KraZipUtils::UpdateFailure::DamagedPackage, "damaged_package", L"damaged package"},
    {KraZipUtils::UpdateFailure::UnsupportedEntry, "unsupported_entry",
     L"an entry that cannot be carried over (encrypted, of an unknown method, or a link)"},
    {KraZipUtils::UpdateFailure::UnsafeEntryName, "unsafe_entry_name",
     L"an entry name that leads out of the package's folder"},
    {KraZipUtils::UpdateFailure::DuplicateEntry, "duplicate_entry", L"an entry stored twice"},
    {KraZipUtils::UpdateFailure::LeadingBytes, "leading_bytes",
     L"bytes before the first entry (a self-extracting stub?)"},
    {KraZipUtils::UpdateFailure::UncarriableComment, "uncarriable_comment",
     L"an archive comment that cannot be written again (it is not text)"},
    {KraZipUtils::UpdateFailure::DocumentPlaceTaken, "document_place_taken",
     L"a file stands where the document's folder goes"},
    {KraZipUtils::UpdateFailure::PathTooLong, "path_too_long", L"path too long"},
    {KraZipUtils::UpdateFailure::DiskFull, "disk_full", L"disk full"},
    {KraZipUtils::UpdateFailure::ReadOnly, "read_only", L"read-only"},
    {KraZipUtils::UpdateFailure::FileSizeLimit, "file_size_limit", L"file size limit reached"},
    {KraZipUtils::UpdateFailure::PackageChanged, "package_changed", L"the package was changed meanwhile"},
    {KraZipUtils::UpdateFailure::Cancelled, "cancelled", L"cancelled"},
    {KraZipUtils::UpdateFailure::InconsistentEntry, "inconsistent_entry",
     L"an entry whose local header disagrees with the central directory, or whose data overlaps another's, "
     L"so that readers see different packages"},
    {KraZipUtils::UpdateFailure::PathConflict, "path_conflict",
     L"an entry that needs a folder where another is a file, or the other way round"},
    {KraZipUtils::UpdateFailure::PackageBusy, "package_busy", L"another update of the package is still under way"},
    {KraZipUtils::UpdateFailure::DocumentNotWellFormed, "document_not_well_formed",
     L"the document is not well-formed XML"},
    {KraZipUtils::UpdateFailure::AccessNotKept, "access_not_kept",
     L"the new package could not be given the old one's group, access rules or extended attributes"},
    {KraZipUtils::UpdateFailure::HardLinked, "hard_linked",
     L"the package file has other names (hard links), which would keep the old package"},
    {KraZipUtils::UpdateFailure::PackageInUse, "package_in_use", L"the package is in use by another program"},
    {KraZipUtils::UpdateFailure::OtherDirectory, "other_directory",
     L"a second central directory, which the zip library reads instead of the one other tools read, so that "
     L"readers see different packages"},
    {KraZipUtils::UpdateFailure::EndRecordInComment, "end_record_in_comment",
     L"an end record in the archive comment, which other tools would take for the new package's own"},
    // Last: what a value outside the enumeration is named by.
    {KraZipUtils::UpdateFailure::Other, "other", L"the system reported an error"},
};

const Naming& namingOf(KraZipUtils::UpdateFailure failure)
{
    for (const Naming& naming : namings) {
        if (naming.failure == failure)
            return naming;
    }
    return namings[std::size(namings) - 1];
}

} // namespace

const char* KraZipUtils::UpdateFailureCode(UpdateFailure failure)
{
    return namingOf(failure).code;
}

std::wstring KraZipUtils::UpdateFailureText(UpdateFailure failure)
{
    return namingOf(failure).text;
}

} // namespace orlabrix
