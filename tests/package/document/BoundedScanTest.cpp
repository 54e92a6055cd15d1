// Documents built to make the XML scans hold a lot in memory: expanded entities,
// huge text, comments, attributes, blanks and deep nesting. The scans stop where a
// piece would pass their bounds (keeping what they found before it) and give an
// element text that is too long to keep as empty, reading on after it.
#include "package/PackageTest.h"

#include <orlabrix/KraZipUtils.h>

#include <QFile>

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
        dtd += "<!ENTITY a" + QByteArray::number(i) + " \""
               + QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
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
             + QByteArray("&e;").repeated(200000)
             + "</ProjectAppName><ComponentEditorVersion>1</ComponentEditorVersion></v>",
         L"g", L"", L"7", L""},
        {"an entity used 200,000 times in an attribute before the category",
         entityDeclaration() + "<v><x a=\"" + QByteArray("&e;").repeated(200000) + "\"/><category GUID=\"g\"/></v>",
         L"", L"", L"", L""},
        {"a text too long to keep, the rest still read",
         entityDeclaration() + "<v><ProjectAppName>" + QByteArray("&e;").repeated(100)
             + "</ProjectAppName><ComponentEditorVersion>1</ComponentEditorVersion><category GUID=\"g\"/></v>",
         L"g", L"", L"", L"1"},
        {"a huge text node", "<v>" + huge + "<category GUID=\"g\"/><ProjectAppVersion>7</ProjectAppVersion></v>", L"",
         L"", L"", L""},
        {"a huge comment", "<v><ProjectAppVersion>7</ProjectAppVersion><!--" + huge + "--><category GUID=\"g\"/></v>",
         L"", L"", L"7", L""},
        {"a huge attribute", "<v><category x=\"" + huge + "\" GUID=\"g\"/></v>", L"", L"", L"", L""},
        {"a run of blanks", "<v>" + blanks + "<ProjectAppName>n</ProjectAppName><category GUID=\"g\"/></v>", L"", L"",
         L"", L""},
        {"a start tag with 100,000 attributes", "<v><category " + attributes(100000) + "GUID=\"g\"/></v>", L"", L"",
         L"", L""},
        {"a start tag with 10,000 attributes", "<v><category " + attributes(10000) + "GUID=\"g\"/></v>", L"g", L"", L"",
         L""},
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

namespace {

// The scans of the three reading operations on one document: the GUID, then the
// three texts.
struct Answers
{
    std::wstring guid;
    std::wstring name;
    std::wstring version;
    std::wstring editor;
};

Answers answersFor(const QString& path)
{
    Answers answers;
    answers.guid = KraZipUtils::GetCategoryGuid(wide(path));
    KraZipUtils::GetProjectAppInfo(wide(path), answers.name, answers.version, answers.editor);
    return answers;
}

// Long answers are compared by size first, so that a failure does not print them.
void expectAnswer(const std::wstring& got, const std::wstring& expected)
{
    EXPECT_EQ(got.size(), expected.size());
    if (got.size() == expected.size() || got.size() < 100) {
        EXPECT_EQ(got, expected);
    }
}

void expectAnswers(const Answers& got, const Answers& expected)
{
    expectAnswer(got.guid, expected.guid);
    expectAnswer(got.name, expected.name);
    expectAnswer(got.version, expected.version);
    expectAnswer(got.editor, expected.editor);
}

// A line of /proc/self/status, in KiB; -1 where there is none.
long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Starts the peak resident size of this process afresh from what it holds now.
bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// ASCII text as UTF-16LE with a byte-order mark.
QByteArray utf16(const QByteArray& ascii)
{
    QByteArray bytes("\xff\xfe");
    bytes.reserve(2 + 2 * ascii.size());
    for (const char c : ascii)
        bytes.append(c).append('\0');
    return bytes;
}

// a2 gives 1,000 characters through a1 and a0.
QByteArray chainedEntities()
{
    return "<!DOCTYPE v [<!ENTITY a0 \"" + QByteArray(10, 'z') + "\"><!ENTITY a1 \"" + QByteArray("&a0;").repeated(10)
           + "\"><!ENTITY a2 \"" + QByteArray("&a1;").repeated(10) + "\">]>";
}

} // namespace

// An entity that expands through others into 1,000 characters, used 50,000 times
// (50 million characters from 200 kB): the scan stops at the token bound, keeping
// what it found, and the process holds a few megabytes more at its peak, not the
// hundreds that the expanded text would take.
TEST_F(PackageTest, AnEntityChainUsedManyTimesStopsTheScanInBoundedMemory)
{
    if (statusKiB("VmHWM:") < 0 || !resetPeakResident())
        GTEST_SKIP() << "needs the peak resident size of /proc/self/status and its reset";
    const QByteArray uses = QByteArray("&a2;").repeated(50000);
    struct Case
    {
        const char* label;
        QByteArray document;
        Answers answers;
    };
    const Case cases[] = {
        {"in a text",
         chainedEntities() + "<v><category GUID=\"g\"/><ProjectAppVersion>7</ProjectAppVersion><ProjectAppName>" + uses
             + "</ProjectAppName><ComponentEditorVersion>1</ComponentEditorVersion></v>",
         {L"g", L"", L"7", L""}},
        {"in an attribute",
         chainedEntities() + "<v><ProjectAppVersion>7</ProjectAppVersion><x a=\"" + uses
             + "\"/><category GUID=\"g\"/><ComponentEditorVersion>1</ComponentEditorVersion></v>",
         {L"", L"", L"7", L""}},
        {"in the GUID",
         chainedEntities() + "<v><category GUID=\"" + uses + "\"/><ProjectAppVersion>7</ProjectAppVersion></v>",
         {L"", L"", L"", L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = package({{familyParametersEntry, c.document}, {editorVersionEntry, c.document}});
        const long before = statusKiB("VmRSS:");
        ASSERT_TRUE(resetPeakResident());
        const Answers got = answersFor(path);
        const long peak = statusKiB("VmHWM:");
        expectAnswers(got, c.answers);
        EXPECT_LT(peak - before, 48 * 1024) << "peak " << peak << " KiB, " << before << " KiB before";
        expectNoTemporaryFolder();
    }
}

// The bounds hold to the character: nesting of 1,024 elements is read and of 1,025
// ends the scan; a text of as many characters as a token may hold is read and one
// more ends the scan; an element text as long as may be kept is given and one more
// is given as empty, the scan reading on.
TEST_F(PackageTest, ScanBoundsHoldToTheCharacter)
{
    const auto nested = [](int depth, const QByteArray& innermost) -> QByteArray {
        return "<v><ProjectAppVersion>7</ProjectAppVersion>" + QByteArray("<a>").repeated(depth - 2) + innermost
               + QByteArray("</a>").repeated(depth - 2) + "<ComponentEditorVersion>1</ComponentEditorVersion></v>";
    };
    // The scans' bounds: 4 Mi characters in one token, 64 Ki in a text they keep.
    const int token = 4 * 1024 * 1024;
    const int text = 64 * 1024;
    const auto tokenText = [](int size) -> QByteArray {
        return "<v><ProjectAppVersion>7</ProjectAppVersion>" + QByteArray(size, 'x')
               + "<category GUID=\"g\"/><ComponentEditorVersion>1</ComponentEditorVersion></v>";
    };
    const auto elementText = [](int size) -> QByteArray {
        return "<v><ProjectAppName>" + QByteArray(size, 'n')
               + "</ProjectAppName><category GUID=\"g\"/><ComponentEditorVersion>1</ComponentEditorVersion></v>";
    };
    struct Case
    {
        const char* label;
        QByteArray document;
        Answers answers;
    };
    const Case cases[] = {
        {"1,024 levels",
         nested(1024, "<category GUID=\"g\"/><ProjectAppName>n</ProjectAppName>"),
         {L"g", L"n", L"7", L"1"}},
        {"1,025 levels",
         nested(1025, "<category GUID=\"g\"/><ProjectAppName>n</ProjectAppName>"),
         {L"", L"", L"7", L""}},
        {"a text at the token bound", tokenText(token), {L"g", L"", L"7", L"1"}},
        {"a text one over the token bound", tokenText(token + 1), {L"", L"", L"7", L""}},
        {"a UTF-16 text at the token bound", utf16(tokenText(token)), {L"g", L"", L"7", L"1"}},
        {"a UTF-16 text one over the token bound", utf16(tokenText(token + 1)), {L"", L"", L"7", L""}},
        {"an element text at its bound", elementText(text), {L"g", std::wstring(size_t(text), L'n'), L"", L"1"}},
        {"an element text one over its bound", elementText(text + 1), {L"g", L"", L"", L"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = package({{familyParametersEntry, c.document}, {editorVersionEntry, c.document}});
        expectAnswers(answersFor(path), c.answers);
        expectNoTemporaryFolder();
    }
}
