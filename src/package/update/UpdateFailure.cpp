/*
 * Turns a failure of a package update into words, in two forms: a short code in lower case with
 * underscores, and a phrase for people to read. Both forms stand side by side in one constant
 * table, keyed by the failure value. The two public functions pass that table to detail::namingOf
 * and differ only in the column they take from the row it gives back. Nothing here is written at
 * run time, so the functions can be called in any order.
 */
#include "package/update/UpdateFailure.h"

#include "package/FailureNaming.h"

#include <orlabrix/PackageCheck.h>

namespace orlabrix {

namespace {

using Failure = KraZipUtils::UpdateFailure;

// The text of DocumentTooLarge names the bound.
static_assert(PackageCheck::MaxDocumentBytes == std::uint64_t(256) << 20,
              "say the new bound in DocumentTooLarge's text");

// A row ties a failure to its code and its text, so a new failure needs one row here and no change
// to the functions below. The texts are fixed phrases without a path or entry name; a subject is
// handed over separately, as refuse does. The bound in DocumentTooLarge's text is typed by hand:
// 256 << 20 is 268435456 bytes, or 256 MiB. Raising the constant to 512 << 20 stops the build at
// the assertion above until both it and the text are changed.
constexpr detail::FailureNaming<Failure> namings[] = {
    {Failure::None, "none", L""},
    {Failure::PackageMissing, "package_missing", L"no package file"},
    {Failure::DocumentMissing, "document_missing", L"no document file"},
    {Failure::PermissionDenied, "permission_denied", L"permission denied"},
    {Failure::NotARegularFile, "not_a_regular_file", L"not a regular file"},
    {Failure::DocumentNotRegularFile, "document_not_regular_file", L"the document is not a regular file"},
    {Failure::DocumentTooLarge, "document_too_large", L"the document is larger than 256 MiB"},
    {Failure::NotAZipArchive, "not_a_zip_archive", L"not a zip archive"},
    {Failure::DamagedPackage, "damaged_package", L"damaged package"},
    {Failure::UnsupportedEntry, "unsupported_entry",
     L"an entry that cannot be carried over (encrypted, of an unknown method, or a link)"},
    {Failure::UnsafeEntryName, "unsafe_entry_name", L"an entry name that leads out of the package's folder"},
    {Failure::DuplicateEntry, "duplicate_entry", L"an entry stored twice"},
    {Failure::LeadingBytes, "leading_bytes", L"bytes before the first entry (a self-extracting stub?)"},
    {Failure::UncarriableComment, "uncarriable_comment",
     L"an archive comment that cannot be written again (it is not text)"},
    {Failure::DocumentPlaceTaken, "document_place_taken", L"a file stands where the document's folder goes"},
    {Failure::PathTooLong, "path_too_long", L"path too long"},
    {Failure::DiskFull, "disk_full", L"disk full"},
    {Failure::ReadOnly, "read_only", L"read-only"},
    {Failure::FileSizeLimit, "file_size_limit", L"file size limit reached"},
    {Failure::PackageChanged, "package_changed", L"the package was changed meanwhile"},
    {Failure::Cancelled, "cancelled", L"cancelled"},
    {Failure::InconsistentEntry, "inconsistent_entry",
     L"an entry whose local header disagrees with the central directory, or whose data overlaps another's, "
     L"so that readers see different packages"},
    {Failure::PathConflict, "path_conflict",
     L"an entry that needs a folder where another is a file, or the other way round"},
    {Failure::PackageBusy, "package_busy", L"another update of the package is still under way"},
    {Failure::DocumentNotWellFormed, "document_not_well_formed", L"the document is not well-formed XML"},
    {Failure::AccessNotKept, "access_not_kept",
     L"the new package could not be given the old one's group, access rules or extended attributes"},
    {Failure::HardLinked, "hard_linked",
     L"the package file has other names (hard links), which would keep the old package"},
    {Failure::PackageInUse, "package_in_use", L"the package is in use by another program"},
    {Failure::OtherDirectory, "other_directory",
     L"a second central directory, which the zip library reads instead of the one other tools read, so that "
     L"readers see different packages"},
    {Failure::EndRecordInComment, "end_record_in_comment",
     L"an end record in the archive comment, which other tools would take for the new package's own"},
    // Last, as namingOf wants it.
    {Failure::Other, "other", L"the system reported an error"},
};

} // namespace

// The result points at a string literal of the table, so it stays valid for the whole run and the
// caller must not free it.
const char* KraZipUtils::UpdateFailureCode(UpdateFailure failure)
{
    return detail::namingOf(namings, failure).code;
}

// Unlike the code, the text is copied into a string that the caller owns and can extend, for
// instance with the name of the file concerned.
std::wstring KraZipUtils::UpdateFailureText(UpdateFailure failure)
{
    return detail::namingOf(namings, failure).text;
}

} // namespace orlabrix
