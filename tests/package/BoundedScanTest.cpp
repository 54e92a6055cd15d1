// Documents built to make the XML scans hold a lot in memory: expanded entities,
// huge text, comments, attributes, blanks and deep nesting. The scans stop where a
// piece would pass their bounds (keeping what they found before it) and give an
// element text that is too long to keep as empty, reading on after it.
#include "PackageTest.h"

#include <orlabrix/KraZipUtils.h>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// A DTD declaring the entity e as 4,000 characters.
QByteArray entityDeclaration()
{
    return "<!DOCTYPE v [<!ENTITY e \"" + QByteArray(4000, 'y') + "\">]>";
}

QByteArray nestedEntities()
{
    QByteArray dtd = "<!DOCTYPE v [<!ENTITY a0 \"xxxxxxxxxx\">";
    for (int i = 1; i < 10; ++i)
        dtd += "<!ENTITY a" + QByteArray::number(i) + " \"" + QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10)
               + "\">";
    return dtd + "]>";
}

QByteArray parameterEntities()
{
    return "<!DOCTYPE v [<!ENTITY % p \"<!-- " + QByteArray(4000, 'y') + " -->\">" + QByteArray("%p;").repeated(20000)
           + "]>";
}

// count attributes a0="" a1="" ... each followed by a blank.
QByteArray attributes(int count)
{
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += 'a' + QByteArray::number(i) + "=\"\" ";
    return list;
}

} // namespace

TEST_F(PackageTest, ScansStayWithinTheirBounds)
{
    const QByteArray huge(8 * 1024 * 1024, 'x');
    const QByteArray blanks(8 * 1024 * 1024, ' ');
    struct Case
    {
        const char* label;
        QByteArray document;
        std::wstring guid;
        std::wstring name;
        std::wstring version;
        std::wstring editor;
    };
    const Case cases[] = {
        {"an entity used 200,000 times in one text",
         entityDeclaration() + "<v><ProjectAppVersion>7</ProjectAppVersion><category GUID=\"g\"/><ProjectAppName>"
             + QByteArray("&e;").repeated(200000) + "</ProjectAppName><ComponentEditorVersion>1</ComponentEditorVersion></v>",
         L"g", L"", L"7", L""},
        {"an entity used 200,000 times in an attribute before the category",
         entityDeclaration() + "<v><x a=\"" + QByteArray("&e;").repeated(200000) + "\"/><category GUID=\"g\"/></v>", L"",
         L"", L"", L""},
        {"a text too long to keep, the rest still read",
         entityDeclaration() + "<v><ProjectAppName>" + QByteArray("&e;").repeated(100)
             + "</ProjectAppName><ComponentEditorVersion>1</ComponentEditorVersion><category GUID=\"g\"/></v>",
         L"g", L"", L"", L"1"},
        {"a huge text node", "<v>" + huge + "<category GUID=\"g\"/><ProjectAppVersion>7</ProjectAppVersion></v>", L"",
         L"", L"", L""},
        {"a huge comment",
         "<v><ProjectAppVersion>7</ProjectAppVersion><!--" + huge + "--><category GUID=\"g\"/></v>", L"", L"", L"7",
         L""},
        {"a huge attribute", "<v><category x=\"" + huge + "\" GUID=\"g\"/></v>", L"", L"", L"", L""},
        {"a run of blanks", "<v>" + blanks + "<ProjectAppName>n</ProjectAppName><category GUID=\"g\"/></v>", L"", L"",
         L"", L""},
        {"a start tag with 100,000 attributes", "<v><category " + attributes(100000) + "GUID=\"g\"/></v>", L"", L"",
         L"", L""},
        {"a start tag with 10,000 attributes", "<v><category " + attributes(10000) + "GUID=\"g\"/></v>", L"g", L"",
         L"", L""},
        {"nested entities past the expansion limit",
         nestedEntities() + "<v><ProjectAppVersion>7</ProjectAppVersion><ProjectAppName>&a9;</ProjectAppName></v>", L"",
         L"", L"7", L""},
        {"parameter entities in the DTD", parameterEntities() + "<v><category GUID=\"g\"/></v>", L"", L"", L"", L""},
        {"deep nesting",
         "<v><ProjectAppVersion>7</ProjectAppVersion>" + QByteArray("<a>").repeated(100000)
             + "<category GUID=\"g\"/><ProjectAppName>n</ProjectAppName>",
         L"", L"", L"7", L""},
        {"small entities still expand",
         "<!DOCTYPE v [<!ENTITY co \"Brix\">]><v><ProjectAppName>&co; Studio</ProjectAppName>"
         "<category GUID=\"&co;-1\"/></v>",
         L"Brix-1", L"Brix Studio", L"", L""},
        {"nesting and text within bounds",
         "<v>" + QByteArray("<a>").repeated(1000) + QByteArray(1024 * 1024, ' ')
             + "<category GUID=\"g\"/><ProjectAppName>" + QByteArray(60000, 'n') + "</ProjectAppName></v>",
         L"g", std::wstring(60000, L'n'), L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = package({{familyParametersEntry, c.document}, {editorVersionEntry, c.document}});
        EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), c.guid);
        std::wstring name, version, editor;
        KraZipUtils::GetProjectAppInfo(wide(path), name, version, editor);
        EXPECT_EQ(name.size(), c.name.size());
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(editor, c.editor);
        expectNoTemporaryFolder();
    }
}
