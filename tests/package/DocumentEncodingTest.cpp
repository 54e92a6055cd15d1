// Documents in UTF-16 and UTF-32 with CR LF line ends: a carriage return is dropped
// as a character of the document's encoding, never as a lone 0x0D byte.
#include "PackageTest.h"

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
