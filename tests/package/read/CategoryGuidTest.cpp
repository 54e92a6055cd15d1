/*
 * Tests how the category GUID is read from a package, and what the reading operations return when
 * a package or document is missing, damaged or misleadingly named. Each test gets a package path,
 * either by building one from entry names and bytes or by taking a stored data file, and passes it
 * to the KraZipUtils calls. These report failure only through empty strings, so the expectations
 * compare against empty or exact text. Most cases end by checking that no temporary folder is
 * left. The last test also runs PackageCheck on the same package, to tie its findings to what the
 * readers return.
 */
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PackageCheck.h>

#include <QFile>
#include <QTextCodec>

#include <algorithm>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// Writes each UTF-16 code unit low byte first, after the mark. For example '<' (U+003C) becomes 3C
// 00. A character outside the basic plane is already two QChars, so its surrogates come out as two
// units in the right order.
QByteArray utf16WithMark(const QString& text)
{
    // FF FE announces little-endian order, so it has to agree with the byte order of the loop
    // below.
    QByteArray bytes("\xff\xfe", 2);
    for (const QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xff);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

} // namespace

// Runs one small document per case through GetCategoryGuid. The first element whose local name is
// category, in whatever case, decides the answer, even if it has no GUID and a later one does.
// Within it the first attribute spelled GUID in any case wins.
TEST_F(PackageTest, CategoryGuidFollowsTheFirstCategoryElement)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    struct Case
    {
        const char* label;
        QByteArray document;
        std::wstring guid;
    };
    // An empty expectation covers several situations that the caller cannot tell apart: no
    // category, no GUID attribute, an empty or blank value, and a document that breaks before the
    // element. Blanks are trimmed only at the ends: "&#10;  {ab cd}&#9; \n" gives "{ab cd}", with
    // the inner blank kept. Malformed XML matters only if it comes before the category, since a
    // GUID already found is kept.
    const Case cases[] = {
        {"plain", "<?xml version=\"1.0\"?><family><category GUID=\"{5A1D-x}\"/></family>", L"{5A1D-x}"},
        {"blanks and line breaks around", "<f><category GUID=\"&#10;  {ab cd}&#9; \n\"/></f>", L"{ab cd}"},
        {"element in other cases", "<f><Category guid=\"g1\"/></f>", L"g1"},
        {"upper-case element", "<f><CATEGORY Guid=\"g2\"/></f>", L"g2"},
        {"longer element name skipped", "<f><categoryList GUID=\"no\"/><category GUID=\"yes\"/></f>", L"yes"},
        {"longer attribute name skipped", "<f><category GUIDs=\"no\" GUID=\"yes\"/></f>", L"yes"},
        {"first spelling wins", "<f><category guid=\"first\" GUID=\"second\"/></f>", L"first"},
        {"first category has none", "<f><category name=\"a\"/><category GUID=\"later\"/></f>", L""},
        {"broken after the element", "<f><category GUID=\"kept\"/><broken a=></f>", L"kept"},
        {"broken before the element", "<f><x a=></x><category GUID=\"no\"/></f>", L""},
        {"namespace prefix", "<f xmlns:p=\"urn:x\"><p:category GUID=\"ns\"/></f>", L"ns"},
        {"nested deeply", "<a><b><c><category GUID=\"deep\">text</category></c></b></a>", L"deep"},
        {"no category", "<f><family GUID=\"no\"/></f>", L""},
        {"empty value", "<f><category GUID=\"\"/></f>", L""},
        {"blank value", "<f><category GUID=\"   \"/></f>", L""},
        {"value not checked", "<f><category GUID=\"not a guid\"/></f>", L"not a guid"},
        {"non-ASCII value",
         "<f><category GUID=\"Gr\xc3\xb6\xc3\x9f"
         "e\"/></f>",
         L"Gr\u00f6\u00dfe"},
        {"UTF-16 document",
         utf16WithMark(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                      "<f><category GUID=\"{wide}\"/></f>")),
         L"{wide}"},
        {"empty document", "", L""},
    };
    for (const Case& c : cases) {
        const QString path = packageWith(familyParametersEntry, c.document);
        EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), c.guid) << c.label;
        expectNoTemporaryFolder();
    }
}

// Inputs that are no package, or lack the document: every operation gives nothing
// and leaves no folder behind.
TEST_F(PackageTest, UnreadablePackagesGiveNothing)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // A directory with a .zip name that holds the family document at its usual relative path. An
    // empty answer therefore shows that the directory is not read as if it were an unpacked
    // package.
    const QString folder = sandboxRoot() + QStringLiteral("/folder.zip");
    writeFile(folder + QStringLiteral("/CustomData/FamilyParameters.xml"), "<category GUID=\"x\"/>");
    const QString noDocuments = package({{QStringLiteral("readme.txt"), "nothing here"}});
    const QString otherDocument = packageWith(editorVersionEntry, "<v><ProjectAppName>A</ProjectAppName></v>");
    const QString onlyFamily = packageWith(familyParametersEntry, "<category GUID=\"x\"/>");
    // The two flags say which document can be read from the path. They are separate because a
    // package with only one of the documents must still answer for that one.
    const struct
    {
        const char* label;
        QString path;
        bool hasFamily;
        bool hasEditor;
    } cases[] = {
        {"empty path", QString(), false, false},
        {"nothing there", sandboxRoot() + QStringLiteral("/missing.zip"), false, false},
        {"folder", folder, false, false},
        {"not a zip", dataFile("not-a-zip.zip"), false, false},
        {"empty file", dataFile("empty.zip"), false, false},
        {"truncated", dataFile("truncated.zip"), false, false},
        // libzip would read an earlier central directory than other tools do.
        {"two central directories", dataFile("two-directories.zip"), false, false},
        {"a stale central directory", dataFile("stale-directory.zip"), false, false},
        {"no documents", noDocuments, false, false},
        {"editor document only", otherDocument, false, true},
        {"family document only", onlyFamily, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring path = wide(c.path);
        // Only emptiness is compared here, so one line serves both kinds of case: with hasFamily
        // false the result must be empty, with true it must not be.
        EXPECT_EQ(KraZipUtils::GetCategoryGuid(path).empty(), !c.hasFamily);
        EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(path).empty(), !c.hasFamily);
        // The outputs start with text in them, so a call that returned early without clearing them
        // would fail the checks below.
        std::wstring name = L"stale";
        std::wstring version = L"stale";
        std::wstring editor = L"stale";
        KraZipUtils::GetProjectAppInfo(path, name, version, editor);
        EXPECT_EQ(name.empty(), !c.hasEditor);
        // Expected empty in every case, the one with an editor document included, because that
        // document holds only a ProjectAppName.
        EXPECT_EQ(version, std::wstring());
        EXPECT_EQ(editor, std::wstring());
        expectNoTemporaryFolder();
    }
}

// Hostile packages: a document stored as a link never yields the file it points
// at; a climbing entry beside the document does not stop the document being read.
TEST_F(PackageTest, HostilePackagesNeverReachOutside)
{
    const std::wstring link = wide(dataFile("symlink-family-parameters.zip"));
    EXPECT_EQ(KraZipUtils::GetCategoryGuid(link), std::wstring());
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(link), std::string());
    // In these the document's entry itself cannot be read properly, so the whole text is expected
    // to be empty, not a partial one.
    for (const char* name : {"crc-mismatch.zip", "corrupt-deflate.zip", "encrypted-flag.zip", "unknown-method.zip"}) {
        EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(dataFile(name))), std::string()) << name;
        expectNoTemporaryFolder();
    }
    // Here the odd entry is a different one from the document, so the GUID is still expected.
    for (const char* name : {"parent-entry.zip", "absolute-entry.zip", "symlink-then-write.zip"}) {
        EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(dataFile(name))), L"{5a1d3c2e-0000-4000-8000-00000000a001}")
            << name;
        expectNoTemporaryFolder();
    }
    // These are fixed paths, not ones inside the sandbox folder of the test, so a file already
    // lying there makes the test fail as well.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/orlabrix-absolute-entry.txt")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/orlabrix-through-link.txt")));
}

// The documents are found by their exact names: an entry that differs only in case
// and comes first is not the document.
TEST_F(PackageTest, DocumentsAreLookedUpWithExactCase)
{
    const QByteArray family("<f><category GUID=\"real\"/></f>");
    const QByteArray editor("<v><ProjectAppName>real</ProjectAppName></v>");
    // The differently cased entries come first and carry "wrong", so a lookup that ignored case
    // and took the first match would show up in the answers.
    const QString path = package(
        {{QStringLiteral("customdata/familyparameters.xml"), "<f><category GUID=\"wrong\"/></f>"},
         {QStringLiteral("CUSTOMDATA/COMPONENT_EDITOR_VERSION.XML"), "<v><ProjectAppName>wrong</ProjectAppName></v>"},
         {familyParametersEntry, family},
         {editorVersionEntry, editor}});
    EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), L"real");
    EXPECT_EQ(QByteArray::fromStdString(KraZipUtils::GetFamilyParametersXml(wide(path))), family);
    std::wstring name, version, editorVersion;
    KraZipUtils::GetProjectAppInfo(wide(path), name, version, editorVersion);
    EXPECT_EQ(name, L"real");
}

// Nor is an entry that would land on the document's file on Windows, where the system
// drops trailing dots and spaces, folds case and reads "::$DATA" as the file itself:
// the document is its exact name on every platform, and a package with only such an
// entry has none (the check names the entry, as it names the document missing).
TEST_F(PackageTest, EntriesThatLandOnADocumentOnWindowsAreNotTheDocument)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QByteArray family("<f><category GUID=\"real\"/></f>");
    const QByteArray editor("<v><ProjectAppName>real</ProjectAppName></v>");
    const QByteArray wrongFamily("<f><category GUID=\"wrong\"/></f>");
    const QByteArray wrongEditor("<v><ProjectAppName>wrong</ProjectAppName></v>");
    // Each name differs from the real one in a single way: a dot or a space after the file name,
    // the same after the folder name, a stream suffix, or a backslash as separator.
    const QStringList familyAliases = {
        QStringLiteral("CustomData/FamilyParameters.xml."),       QStringLiteral("CustomData/FamilyParameters.xml "),
        QStringLiteral("CustomData./FamilyParameters.xml"),       QStringLiteral("CustomData /FamilyParameters.xml"),
        QStringLiteral("CustomData/FamilyParameters.xml::$DATA"), QStringLiteral("CustomData\\FamilyParameters.xml"),
    };
    for (const QString& alias : familyAliases) {
        SCOPED_TRACE(alias.toStdString());
        // replace() changes the string it is called on, so it works on a copy.
        // "CustomData/FamilyParameters.xml." gives "CustomData/component_editor_version.xml.", the
        // same alias form for the editor document.
        const QString editorAlias =
            QString(alias).replace(QStringLiteral("FamilyParameters"), QStringLiteral("component_editor_version"));
        // Aliases go in before the real documents, so that taking the first near match would
        // return "wrong".
        const QString before = package({{alias, wrongFamily},
                                        {editorAlias, wrongEditor},
                                        {familyParametersEntry, family},
                                        {editorVersionEntry, editor}});
        EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(before)), L"real");
        EXPECT_EQ(QByteArray::fromStdString(KraZipUtils::GetFamilyParametersXml(wide(before))), family);
        std::wstring name, version, editorVersion;
        KraZipUtils::GetProjectAppInfo(wide(before), name, version, editorVersion);
        EXPECT_EQ(name, L"real");

        // Without the real entries nothing can hide a fallback to the alias: any text returned
        // would have come from it.
        const QString alone = package({{alias, wrongFamily}, {editorAlias, wrongEditor}});
        EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(alone)), std::wstring());
        EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(alone)), std::string());
        // name still holds "real" from the call above, so finding it empty also shows that the
        // call clears its output.
        KraZipUtils::GetProjectAppInfo(wide(alone), name, version, editorVersion);
        EXPECT_EQ(name, std::wstring());
        expectNoTemporaryFolder();

        const PackageCheck::Report report = PackageCheck::Check(wide(alone));
        // An ASSERT, because the next lines index both elements; with fewer documents the test
        // stops here instead of reading past the end.
        ASSERT_EQ(report.documents.size(), 2u);
        EXPECT_EQ(report.documents[0].state, PackageCheck::DocumentState::Missing);
        EXPECT_EQ(report.documents[1].state, PackageCheck::DocumentState::Missing);
        // Counts the warnings for the family alias alone, by exact entry name and the start of the
        // message. The editor alias has a different entry name and does not add to the count, so
        // exactly one is expected; a second warning of this kind for the same entry would fail
        // too.
        const auto windows = std::count_if(report.findings.begin(), report.findings.end(), [&](const auto& finding) {
            return finding.severity == PackageCheck::Severity::Warning
                   && QString::fromStdWString(finding.entry) == alias
                   && QString::fromStdWString(finding.message)
                          .startsWith(QStringLiteral("cannot be extracted on Windows"));
        });
        EXPECT_EQ(windows, 1);
    }
}
