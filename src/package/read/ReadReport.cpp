/*
 * Turns a ReadFailure into a fixed code for programs and a text for people. Both come from the
 * same row of one constant table, so a code and its text cannot drift apart. A new failure needs
 * its own row, placed before the one for Other. The table is never changed at run time, and the
 * two lookups share no other state.
 */
#include "package/read/ReadReport.h"

#include "package/FailureNaming.h"

#include <orlabrix/PackageCheck.h>

namespace orlabrix {

namespace {

// The text for DocumentTooLarge spells out 256 MiB, that is 268435456 bytes. Changing the limit
// without the wording stops the build here.
static_assert(PackageCheck::MaxDocumentBytes == std::uint64_t(256) << 20,
              "say the new bound in DocumentTooLarge's text");

using Failure = KraZipUtils::ReadFailure;

// A cause that the update knows too has the update's code.
constexpr detail::FailureNaming<Failure> namings[] = {
    {Failure::None, "none", L""},
    {Failure::PackageMissing, "package_missing", L"no package file"},
    {Failure::BrokenLink, "broken_link", L"a link to nothing"},
    {Failure::PermissionDenied, "permission_denied", L"permission denied"},
    {Failure::PackageInUse, "package_in_use", L"the package is in use by another program"},
    {Failure::PackageIsFolder, "package_is_folder", L"a folder, not a package"},
    {Failure::NotARegularFile, "not_a_regular_file", L"not a regular file"},
    {Failure::NotAZipArchive, "not_a_zip_archive", L"not a zip archive"},
    {Failure::DamagedPackage, "damaged_package", L"damaged package"},
    {Failure::LeadingBytes, "leading_bytes", L"bytes put in front of the archive without moving its offsets"},
    {Failure::BytesBetweenEntries, "bytes_between_entries",
     L"bytes between the entries that the archive's offsets leave out"},
    {Failure::SplitArchive, "split_archive", L"one part of a split zip archive, which is not supported"},
    {Failure::ExtraFieldTail, "extra_field_tail",
     L"a central record whose extra fields are followed by bytes that are no extra field"},
    {Failure::OtherDirectory, "other_directory",
     L"a second central directory, which the zip library reads instead of the one other tools read, so that "
     L"readers see different packages"},
    {Failure::NoDocument, "no_document", L"the package holds no such document"},
    {Failure::DataFolderUnknown, "data_folder_unknown", L"the application data folder cannot be determined"},
    {Failure::DataFolderUnwritable, "data_folder_unwritable", L"the application data folder cannot be written"},
    {Failure::DocumentTooLarge, "document_too_large", L"the document is larger than 256 MiB"},
    {Failure::FileSizeLimit, "file_size_limit", L"the document is larger than the file size limit"},
    {Failure::DamagedDocument, "damaged_document", L"the document cannot be read whole (damaged)"},
    {Failure::UnsupportedDocument, "unsupported_document",
     L"the document cannot be extracted (encrypted, of an unknown method, or a link)"},
    {Failure::PackageChanged, "package_changed", L"the package was changed meanwhile"},
    {Failure::Cancelled, "cancelled", L"cancelled"},
    {Failure::EmptyDocument, "empty_document", L"the document is empty"},
    {Failure::NoCategoryGuid, "no_category_guid", L"no category element with a GUID"},
    {Failure::NoAppInfo, "no_app_info", L"no ProjectAppName, ProjectAppVersion or ComponentEditorVersion"},
    // Last, as namingOf wants it.
    {Failure::Other, "other", L"the system reported an error"},
};

} // namespace

// The code is a string literal from the table, so the pointer stays valid for the whole run and
// must not be freed. NoDocument, for example, gives "no_document".
const char* KraZipUtils::ReadFailureCode(ReadFailure failure)
{
    return detail::namingOf(namings, failure).code;
}

// Gives a fresh string that the caller owns. It is empty for None, and it holds the general cause
// only: the path or entry concerned stands in the report, so a full message needs both.
std::wstring KraZipUtils::ReadFailureText(ReadFailure failure)
{
    return detail::namingOf(namings, failure).text;
}

} // namespace orlabrix
