/*
 * Packs small editor version documents and checks which name, version and editor strings
 * KraZipUtils::GetProjectAppInfo takes from them, including documents that are broken or cut
 * short.
 */
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"

#include <orlabrix/KraZipUtils.h>

using namespace orlabrix;
using namespace orlabrix::test;

TEST_F(PackageTest, ProjectAppInfoReadsTheThreeElements)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    struct Case
    {
        const char* label;
        QByteArray document;
        // The expected results; an empty string stands for an element that is missing, empty or
        // not reached by the scan.
        std::wstring name;
        std::wstring version;
        std::wstring editor;
    };
    // Element names match without regard to case or prefix, and blanks are trimmed only at the
    // ends, so the blank that opens the CDATA text survives in "A & B <c>". A later element
    // replaces an earlier one even when it is empty: version "1" followed by an empty element
    // gives "". A child element ends the whole scan, so "Brix" is kept but the version 2 after it
    // is not read. An error keeps only elements already closed: where the document breaks off,
    // version 5 stays and the unfinished editor 1 is dropped.
    const Case cases[] = {
        {"all three, blanks around",
         "<?xml version=\"1.0\"?>\n<Version>\n  <ProjectAppName>  Brix Studio \n</ProjectAppName>\n"
         "  <ProjectAppVersion>\t3.2.1</ProjectAppVersion>\n  <ComponentEditorVersion> 1.4 "
         "</ComponentEditorVersion>\n</Version>\n",
         L"Brix Studio", L"3.2.1", L"1.4"},
        {"some missing", "<v><ProjectAppVersion>7</ProjectAppVersion></v>", L"", L"7", L""},
        {"lower case names",
         "<v><projectappname>a</projectappname><PROJECTAPPVERSION>b</PROJECTAPPVERSION>"
         "<componenteditorversion>c</componenteditorversion></v>",
         L"a", L"b", L"c"},
        {"nested at any depth",
         "<r><x><y><ComponentEditorVersion>9</ComponentEditorVersion></y></x><ProjectAppName>n</ProjectAppName></r>",
         L"n", L"", L"9"},
        {"last occurrence wins",
         "<v><ProjectAppName>first</ProjectAppName><ProjectAppName>second</ProjectAppName>"
         "<ProjectAppVersion>1</ProjectAppVersion><ProjectAppVersion></ProjectAppVersion></v>",
         L"second", L"", L""},
        {"child element stops the scan",
         "<v><ProjectAppName> Brix <b>bold</b> tail</ProjectAppName><ProjectAppVersion>2</ProjectAppVersion></v>",
         L"Brix", L"", L""},
        {"broken document keeps what came before",
         "<v><ProjectAppName>A</ProjectAppName><x></y><ComponentEditorVersion>1</ComponentEditorVersion></v>", L"A",
         L"", L""},
        {"document breaks off", "<v><ProjectAppVersion>5</ProjectAppVersion><ComponentEditorVersion>1", L"", L"5", L""},
        {"namespace prefix", "<v xmlns:n=\"urn:x\"><n:ProjectAppVersion>7</n:ProjectAppVersion></v>", L"", L"7", L""},
        {"attributes not read", "<v><ProjectAppName value=\"attr\">text</ProjectAppName></v>", L"text", L"", L""},
        {"entities and CDATA", "<v><ProjectAppName>A &amp; B<![CDATA[ <c>]]></ProjectAppName></v>", L"A & B <c>", L"",
         L""},
        {"no such elements", "<v><AppName>x</AppName></v>", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = packageWith(editorVersionEntry, c.document);
        // Filled beforehand so that a result the call leaves untouched shows up as "stale": it
        // must clear the strings it finds no value for.
        std::wstring name = L"stale";
        std::wstring version = L"stale";
        std::wstring editor = L"stale";
        KraZipUtils::GetProjectAppInfo(wide(path), name, version, editor);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(editor, c.editor);
        expectNoTemporaryFolder();
    }
}
