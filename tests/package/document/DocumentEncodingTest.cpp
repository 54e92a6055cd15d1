// Documents in other encodings than UTF-8: national ones are read as they declare
// themselves, and in UTF-16 and UTF-32 with CR LF line ends a carriage return is
// dropped as a character of the document's encoding, never as a lone 0x0D byte.
#include "package/PackageTest.h"

#include <orlabrix/KraZipUtils.h>

#include <QTextCodec>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

QByteArray encoded(const char* codec, const QString& text, bool withMark)
{
    QTextCodec* found = QTextCodec::codecForName(codec);
    EXPECT_NE(found, nullptr) << codec;
    if (!found)
        return QByteArray();
    const std::unique_ptr<QTextEncoder> encoder(found->makeEncoder(QTextCodec::IgnoreHeader));
    return encoder->fromUnicode((withMark ? QStringLiteral("\ufeff") : QString()) + text);
}

} // namespace

TEST_F(PackageTest, WideDocumentsLoseCarriageReturnsAsCharacters)
{
    // U+010D (č) has a 0x0D byte in every one of these encodings.
    const QString document = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"%1\"?>\r\n<Version>\r\n"
        "  <category name=\"Most\u010d\u00e1k\" GUID=\" {5a1d-\u010d}\r\n\"/>\r\n"
        "  <ProjectAppName>Brix \u010d\r\nStudio</ProjectAppName>\r\n"
        "  <ProjectAppVersion>3.2\r</ProjectAppVersion>\r\n"
        "  <ComponentEditorVersion>\u010d1.4</ComponentEditorVersion>\r\n</Version>\r\n");
    const struct
    {
        const char* codec;
        bool withMark;
    } cases[] = {
        {"UTF-16LE", true}, {"UTF-16LE", false}, {"UTF-16BE", true}, {"UTF-16BE", false},
        {"UTF-32LE", true}, {"UTF-32LE", false}, {"UTF-32BE", true}, {"UTF-32BE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + (c.withMark ? " with mark" : " without mark"));
        const QString text = document.arg(QLatin1String(c.codec));
        const QByteArray stored = encoded(c.codec, text, c.withMark);
        const QString path = package({{familyParametersEntry, stored}, {editorVersionEntry, stored}});

        EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), L"{5a1d-\u010d}");
        EXPECT_EQ(QByteArray::fromStdString(KraZipUtils::GetFamilyParametersXml(wide(path))),
                  encoded(c.codec, QString(text).remove(QLatin1Char('\r')), c.withMark));
        std::wstring name, version, editor;
        KraZipUtils::GetProjectAppInfo(wide(path), name, version, editor);
        EXPECT_EQ(name, L"Brix \u010d\nStudio");
        EXPECT_EQ(version, L"3.2");
        EXPECT_EQ(editor, L"\u010d1.4");
        expectNoTemporaryFolder();
    }
}

// The bytes are written out by hand, so that no encoder of ours stands between the
// document and what is expected of it.
TEST_F(PackageTest, NationalEncodingsAreReadAsTheyDeclare)
{
    const struct
    {
        const char* encoding;
        QByteArray text;
        std::wstring expected;
    } cases[] = {
        {"GBK", "\xd6\xd0\xce\xc4", L"\u4e2d\u6587"},
        {"GB18030", "\xd6\xd0\xce\xc4", L"\u4e2d\u6587"},
        {"Big5", "\xa4\xa4\xa4\xe5", L"\u4e2d\u6587"},
        {"Shift_JIS",
         "\x83"
         "e\x83"
         "X\x83"
         "g",
         L"\u30c6\u30b9\u30c8"},
        {"EUC-JP", "\xa5\xc6\xa5\xb9\xa5\xc8", L"\u30c6\u30b9\u30c8"},
        {"EUC-KR", "\xc7\xd1\xb1\xb9", L"\ud55c\uad6d"},
        {"windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2", L"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"KOI8-R", "\xf0\xd2\xc9\xd7\xc5\xd4", L"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"ISO-8859-1", "caf\xe9", L"caf\u00e9"},
        {"windows-1252", "\x80 caf\xe9", L"\u20ac caf\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const QByteArray stored = "<?xml version=\"1.0\" encoding=\"" + QByteArray(c.encoding) + "\"?>\r\n<v>\r\n"
                                  "<category GUID=\"{" + c.text + "}\" name=\"" + c.text + "\"/>\r\n"
                                  "<ProjectAppName>" + c.text + " Studio</ProjectAppName>\r\n"
                                  "<ProjectAppVersion>" + c.text + "</ProjectAppVersion>\r\n"
                                  "<ComponentEditorVersion>1.4</ComponentEditorVersion>\r\n</v>\r\n";
        const QString path = package({{familyParametersEntry, stored}, {editorVersionEntry, stored}});

        EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), L"{" + c.expected + L"}");
        EXPECT_EQ(QByteArray::fromStdString(KraZipUtils::GetFamilyParametersXml(wide(path))),
                  QByteArray(stored).replace('\r', QByteArray()));
        std::wstring name, version, editor;
        KraZipUtils::GetProjectAppInfo(wide(path), name, version, editor);
        EXPECT_EQ(name, c.expected + L" Studio");
        EXPECT_EQ(version, c.expected);
        EXPECT_EQ(editor, L"1.4");
        expectNoTemporaryFolder();
    }
}

// A document in UTF-7 can decode to a lone surrogate, which no std::wstring of UTF-32
// can carry: it comes out as U+FFFD, the rest of the text as it was.
TEST_F(PackageTest, ALoneSurrogateComesOutAsAReplacementCharacter)
{
    if (!QTextCodec::codecForName("UTF-7"))
        GTEST_SKIP() << "this Qt has no UTF-7 codec (the prebuilt Windows Qt is built without ICU)";
    const QString path = dataFile("fuzz-family-utf7-lone-surrogate.zip");
    const auto expectSound = [](const std::wstring& text, const std::wstring& start, const std::wstring& end) {
        EXPECT_EQ(text.substr(0, start.size()), start);
        ASSERT_GE(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
        EXPECT_NE(text.find(L'\ufffd'), std::wstring::npos);
        if constexpr (sizeof(wchar_t) == 4) {
            for (const wchar_t c : text)
                EXPECT_FALSE(c >= 0xd800 && c <= 0xdfff) << std::hex << static_cast<unsigned>(c);
        }
    };
    expectSound(KraZipUtils::GetCategoryGuid(wide(path)), L"{5a", L"0000-4000-8000-00000000a001}");
    std::wstring name, version, editor;
    KraZipUtils::GetProjectAppInfo(wide(path), name, version, editor);
    expectSound(name, L"Brix", L"Studio");
    EXPECT_EQ(version, L"3.2");
}
