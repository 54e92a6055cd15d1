// Why an update failed, as KraZipUtils::UpdateFamilyParameterXml reports it: the
// cause and the path or entry concerned, for each refusal that a package, a document
// or a path can bring about by itself. Failures of the system (full or read-only file
// systems, permissions, other writers) are in UpdateReasonFaultTest.
#include "package/PackageTest.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <set>
#include <string>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

using Failure = KraZipUtils::UpdateFailure;

// The document that the updates here are asked to write. The tests compare it byte for byte, both
// with what ends up in a package and with the file on disk after refused calls.
const QByteArray newDocument = "<?xml version=\"1.0\"?>\n<family><category GUID=\"{new}\"/></family>\n";

// Writes the file anew on each call and returns its path, so a test can call it inline and need
// not depend on another test having made it.
QString documentFile()
{
    const QString path = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(path, newDocument);
    return path;
}

// Resolves symbolic links and relative parts. Qt returns an empty string for a path that does not
// exist, so this suits only packages that are really there.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

// Adds to the package fixture a way to try updates on copies of the stored archives. The stored
// archive itself stays untouched and can serve as the reference afterwards, as the LZMA test uses
// it.
class UpdateReason : public PackageTest
{
protected:
    // A fixture's copy in the sandbox's package folder.
    static QString copyOf(const char* fixture)
    {
        const QString path = sandboxRoot() + QStringLiteral("/packages/") + QLatin1String(fixture);
        writeFile(path, readFile(dataFile(fixture)));
        return path;
    }
};

// Runs a table of refusals. Each row must make the update return false with the given failure and
// subject, and must leave the package's bytes and the names in its folder as they were.
TEST_F(UpdateReason, SaysWhyItFailed)
{
    const QString xml = documentFile();
    // A package with nothing wrong in it, paired with the rows whose document path is at fault, so
    // that the refusal can come only from the document.
    const QString good = package({{familyParametersEntry, "<old/>"}, {QStringLiteral("x.txt"), "x"}});
    // A folder that carries a package's extension: the refusal has to come from what stands at the
    // path, not from how it is spelt.
    const QString folderPackage = sandboxRoot() + QStringLiteral("/packages/folder.zip");
    ASSERT_TRUE(QDir().mkpath(folderPackage));
    const QString xmlFolder = sandboxRoot() + QStringLiteral("/documents/folder.xml");
    ASSERT_TRUE(QDir().mkpath(xmlFolder));
    // Only the path is formed here and nothing is created at it; the same goes for the missing
    // document below.
    const QString missing = sandboxRoot() + QStringLiteral("/packages/missing.zip");
    const QString missingXml = sandboxRoot() + QStringLiteral("/documents/missing.xml");
    const QString duplicate = package({{familyParametersEntry, "<one/>"}, {familyParametersEntry, "<two/>"}});
    // An entry CustomData that is a file leaves no folder of that name for the document to go
    // into.
    const QString clash = package({{QStringLiteral("CustomData"), "a file"}});
    // The trailing slash is how a zip archive marks a folder entry, so here the document's own
    // path is taken by a folder.
    const QString documentFolder = package({{familyParametersEntry + QLatin1Char('/'), QByteArray()}});

    struct Case
    {
        const char* what;
        QString package;
        QString document;
        Failure failure;
        // Empty stands for the package itself, except with PackageMissing and DocumentMissing,
        // where it means that the reported subject must be empty too.
        QString subject;
    };
    // A row should have one thing wrong only, or the failure would depend on the order of the
    // library's checks. Entry subjects are spelt as in the archive, such as the slash ending
    // "Data/part/"; the byte ff in the misspelt name is expected back as the Latin-1 character of
    // that value.
    const Case cases[] = {
        {"empty package path", QString(), xml, Failure::PackageMissing, QString()},
        {"empty document path", good, QString(), Failure::DocumentMissing, QString()},
        {"no package", missing, xml, Failure::PackageMissing, missing},
        {"no document", good, missingXml, Failure::DocumentMissing, missingXml},
        {"package is a folder", folderPackage, xml, Failure::NotARegularFile, folderPackage},
        {"document is a folder", good, xmlFolder, Failure::DocumentNotRegularFile, xmlFolder},
        {"not a zip", copyOf("not-a-zip.zip"), xml, Failure::NotAZipArchive, QString()},
        {"empty file", copyOf("empty.zip"), xml, Failure::NotAZipArchive, QString()},
        {"truncated", copyOf("truncated.zip"), xml, Failure::DamagedPackage, QString()},
        {"CRC mismatch", copyOf("crc-mismatch.zip"), xml, Failure::DamagedPackage, familyParametersEntry},
        {"broken deflate data", copyOf("corrupt-deflate.zip"), xml, Failure::DamagedPackage, familyParametersEntry},
        {"encrypted", copyOf("encrypted-flag.zip"), xml, Failure::UnsupportedEntry, familyParametersEntry},
        {"unknown method", copyOf("unknown-method.zip"), xml, Failure::UnsupportedEntry, familyParametersEntry},
        {"Deflate64", copyOf("deflate64-method.zip"), xml, Failure::UnsupportedEntry, QStringLiteral("Model/mesh.bin")},
        {"stored as a link", copyOf("symlink-then-write.zip"), xml, Failure::UnsupportedEntry,
         QStringLiteral("outside")},
        {"climbing out", copyOf("parent-entry.zip"), xml, Failure::UnsafeEntryName, QStringLiteral("../escaped.txt")},
        {"absolute name", copyOf("absolute-entry.zip"), xml, Failure::UnsafeEntryName,
         QStringLiteral("/tmp/orlabrix-absolute-entry.txt")},
        {"two entries of one name", duplicate, xml, Failure::DuplicateEntry, familyParametersEntry},
        {"two spellings of one path", copyOf("duplicate-names.zip"), xml, Failure::DuplicateEntry,
         familyParametersEntry},
        {"a local header that names another entry", copyOf("local-name-differs.zip"), xml, Failure::InconsistentEntry,
         familyParametersEntry},
        {"a local header of other sizes", copyOf("local-size-differs.zip"), xml, Failure::InconsistentEntry,
         QStringLiteral("CustomData/component_editor_version.xml")},
        {"a local header inside another entry's data", copyOf("header-inside-data.zip"), xml,
         Failure::InconsistentEntry, QStringLiteral("Data/inner.txt")},
        {"a file and a folder of one path", copyOf("file-and-folder.zip"), xml, Failure::PathConflict,
         QStringLiteral("Data/part/")},
        {"a name marked as UTF-8 that is not, for which libzip refuses the archive", copyOf("misspelt-utf8-name.zip"),
         xml, Failure::DamagedPackage, QString::fromLatin1("Model/bad\xff.obj")},
        {"self-extracting stub", copyOf("self-extracting-stub.zip"), xml, Failure::LeadingBytes, QString()},
        {"two central directories, libzip reading the earlier", copyOf("two-directories.zip"), xml,
         Failure::OtherDirectory, QString()},
        {"a live directory that libzip passes over for a stale one", copyOf("stale-directory.zip"), xml,
         Failure::OtherDirectory, QString()},
        {"an end record in the archive comment, which the new package would carry", copyOf("end-record-in-comment.zip"),
         xml, Failure::EndRecordInComment, QString()},
        {"CustomData is a file", clash, xml, Failure::DocumentPlaceTaken, QStringLiteral("CustomData")},
        {"the document is a folder entry", documentFolder, xml, Failure::DocumentPlaceTaken, familyParametersEntry},
    };
    // The checks in the loop are EXPECTs, so one bad row does not hide the rows after it; the
    // trace tells which row it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty package path has no folder of its own and would resolve to the working
        // directory, so that row watches the good package's folder instead.
        const QString folder = QFileInfo(c.package.isEmpty() ? good : c.package).absolutePath();
        // Taken before the call, so that a temporary file left behind by a refused update shows up
        // as a difference.
        const QStringList around = entryNames(folder);
        // Folders, missing files and the empty path have no bytes to compare; the same condition
        // guards the comparison after the call.
        const QByteArray bytes = QFileInfo(c.package).isFile() ? readFile(c.package) : QByteArray();
        KraZipUtils::UpdateReport report;
        // Stale text makes the rows that expect an empty subject meaningful: they pass only if the
        // call clears it.
        report.subject = L"left from before";
        EXPECT_FALSE(KraZipUtils::UpdateFamilyParameterXml(wide(c.package), wide(c.document), report));
        // Comparing the codes instead of the enum values makes a mismatch print as two readable
        // words.
        EXPECT_STREQ(KraZipUtils::UpdateFailureCode(report.failure), KraZipUtils::UpdateFailureCode(c.failure));
        // A package's own problem names the package, as the call was given it or resolved.
        const QString expected =
            c.subject.isEmpty() && c.failure != Failure::PackageMissing && c.failure != Failure::DocumentMissing
                ? canonical(c.package)
                : c.subject;
        // For example, the CRC row gives an entry name and expects just that, while the "not a
        // zip" row gives none and so expects the canonical path of its copy.
        EXPECT_EQ(qt(report.subject), expected);
        if (QFileInfo(c.package).isFile()) {
            EXPECT_EQ(readFile(c.package), bytes);
        }
        EXPECT_EQ(entryNames(folder), around);
    }
    // All rows share this one document, so a single check at the end shows that none of the calls
    // altered it.
    EXPECT_EQ(readFile(xml), newDocument);
}

// The LZMA method is read where libzip was built with it; the update then carries the
// entries over, and refuses them, named, where it was not.
TEST_F(UpdateReason, LzmaEntriesAreCarriedOrNamed)
{
    const QString path = copyOf("lzma-entry.zip");
    KraZipUtils::UpdateReport report;
    // Which branch runs depends on how libzip was built, so either outcome passes as long as the
    // report and the package agree with it.
    if (KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(documentFile()), report)) {
        EXPECT_EQ(report.failure, Failure::None);
        EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(path)), newDocument.toStdString());
    } else {
        EXPECT_STREQ(KraZipUtils::UpdateFailureCode(report.failure), "unsupported_entry");
        // Either of the two entries may be the one named; the test does not fix which.
        EXPECT_TRUE(report.subject == L"Model/mesh.bin" || report.subject == familyParametersEntry.toStdWString())
            << qPrintable(qt(report.subject));
        // The copy began as the fixture's bytes, so equality with the fixture shows that the
        // refusal changed nothing.
        EXPECT_EQ(readFile(path), readFile(dataFile("lzma-entry.zip")));
    }
}

// A successful call clears what a failed one left in the report.
TEST_F(UpdateReason, SuccessReportsNoFailure)
{
    const QString path = package({{familyParametersEntry, "<old/>"}});
    // Each field starts with something other than its cleared state, so a field that the call
    // forgets to reset is caught below.
    KraZipUtils::UpdateReport report{Failure::DiskFull, L"/somewhere", L"7 links"};
    // An ASSERT, since the checks on the report mean nothing unless the update succeeded.
    ASSERT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(documentFile()), report));
    EXPECT_EQ(report.failure, Failure::None);
    EXPECT_TRUE(report.subject.empty());
    EXPECT_TRUE(report.detail.empty());
}

// Every value has its own code, in lower_snake_case, and a phrase; the codes are part
// of the command line's output that scripts read, so they are spelt out here.
TEST_F(UpdateReason, FailuresHaveStableCodesAndTexts)
{
    // The loop checks only what is listed, so a new failure value needs a row here. Changing a
    // string here means changing what scripts match on.
    const std::pair<Failure, const char*> codes[] = {
        {Failure::None, "none"},
        {Failure::PackageMissing, "package_missing"},
        {Failure::DocumentMissing, "document_missing"},
        {Failure::PermissionDenied, "permission_denied"},
        {Failure::NotARegularFile, "not_a_regular_file"},
        {Failure::DocumentNotRegularFile, "document_not_regular_file"},
        {Failure::DocumentTooLarge, "document_too_large"},
        {Failure::NotAZipArchive, "not_a_zip_archive"},
        {Failure::DamagedPackage, "damaged_package"},
        {Failure::UnsupportedEntry, "unsupported_entry"},
        {Failure::UnsafeEntryName, "unsafe_entry_name"},
        {Failure::DuplicateEntry, "duplicate_entry"},
        {Failure::LeadingBytes, "leading_bytes"},
        {Failure::UncarriableComment, "uncarriable_comment"},
        {Failure::DocumentPlaceTaken, "document_place_taken"},
        {Failure::PathTooLong, "path_too_long"},
        {Failure::DiskFull, "disk_full"},
        {Failure::ReadOnly, "read_only"},
        {Failure::FileSizeLimit, "file_size_limit"},
        {Failure::PackageChanged, "package_changed"},
        {Failure::Cancelled, "cancelled"},
        {Failure::Other, "other"},
        {Failure::InconsistentEntry, "inconsistent_entry"},
        {Failure::PathConflict, "path_conflict"},
        {Failure::PackageBusy, "package_busy"},
        {Failure::DocumentNotWellFormed, "document_not_well_formed"},
        {Failure::AccessNotKept, "access_not_kept"},
        {Failure::HardLinked, "hard_linked"},
        {Failure::PackageInUse, "package_in_use"},
        {Failure::OtherDirectory, "other_directory"},
        {Failure::EndRecordInComment, "end_record_in_comment"},
    };
    // Collects the phrases seen so far, the empty one of None included, to find two failures that
    // share a phrase.
    std::set<std::wstring> texts;
    for (const auto& [failure, code] : codes) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(KraZipUtils::UpdateFailureCode(failure), code);
        const std::wstring text = KraZipUtils::UpdateFailureText(failure);
        // Holds in both directions: None must have no phrase, and any other listed failure must
        // have one.
        EXPECT_EQ(text.empty(), failure == Failure::None);
        // The insertion reports false when the phrase is already in the set.
        EXPECT_TRUE(texts.insert(text).second) << "a phrase said twice";
    }
    EXPECT_EQ(KraZipUtils::UpdateFailureText(Failure::PermissionDenied), L"permission denied");
    // A value outside the enumeration must still give a usable code, the same one as
    // Failure::Other.
    EXPECT_STREQ(KraZipUtils::UpdateFailureCode(static_cast<Failure>(9999)), "other");
}
