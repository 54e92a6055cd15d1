#include <orlabrix/UrlEncoder.h>

#include "support/RequiredProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTextCodec>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// An independent encoder: Python's urllib.parse.quote of the text's bytes in the
// codec, with no safe characters. The text travels as hex of its UTF-8 bytes so
// that no locale stands between the two.
QString pythonQuote(const QString& text, const char* pythonCodec)
{
    const QString script = QStringLiteral(
        "import sys, urllib.parse\n"
        "text = bytes.fromhex(sys.argv[1]).decode('utf-8')\n"
        "sys.stdout.write(urllib.parse.quote(text.encode(sys.argv[2]), safe=''))\n");
    QByteArray output;
    const int exitCode = runProgram(QStringLiteral("python3"),
                                    {QStringLiteral("-c"), script, QString::fromLatin1(text.toUtf8().toHex()),
                                     QString::fromLatin1(pythonCodec)},
                                    &output);
    EXPECT_EQ(exitCode, 0) << "python3 could not encode " << qPrintable(text) << " as " << pythonCodec;
    return QString::fromLatin1(output);
}

struct Case
{
    QString text;
    const char* qtCodec;
    const char* pythonCodec;
};

} // namespace

TEST(UrlEncoder, MatchesPythonsQuoteInEveryCodec)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString asciiMix = QStringLiteral("a b%c+d AZaz09-._~ !\"#$&'()*,/:;<=>?@[\\]^`{|}");
    const Case cases[] = {
        {asciiMix, "UTF-8", "utf-8"},
        {QStringLiteral("Grüße aus Köln, 日本語 テキスト"), "UTF-8", "utf-8"},
        {QString::fromUtf8("\xf0\x9f\x98\x80 + %"), "UTF-8", "utf-8"},
        {QStringLiteral("中文名称 测试 %+"), "GBK", "gbk"},
        {QStringLiteral("日本語のテキスト ｶﾀｶﾅ %+"), "Shift_JIS", "shift_jis"},
        {QStringLiteral("繁體中文 測試 %+"), "Big5", "big5"},
        {QStringLiteral("café crème ÿ ± %+"), "ISO-8859-1", "iso-8859-1"},
        {asciiMix, "ISO-8859-1", "iso-8859-1"},
        // Aliases as Qt knows them.
        {QStringLiteral("Grüße"), "utf8", "utf-8"},
        {QStringLiteral("Grüße"), "latin1", "iso-8859-1"},
        // Both write a byte order mark before a text, in the machine's byte order.
        {QStringLiteral("a é 日"), "UTF-16", "utf-16"},
        {QStringLiteral("a é 日"), "UTF-32", "utf-32"},
        {QString::fromUtf8("a \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"), "UTF-32", "utf-32"},
        {QString::fromUtf8("a \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"), "UTF-16", "utf-16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlEncoder::Encode(c.text, QString::fromLatin1(c.qtCodec)), pythonQuote(c.text, c.pythonCodec))
            << qPrintable(c.text) << " in " << c.qtCodec;
    }
}

TEST(UrlEncoder, NationalCodecsGiveTheirOwnBytes)
{
    const QString text = QStringLiteral("中");
    EXPECT_EQ(UrlEncoder::Encode(text, QStringLiteral("UTF-8")), QStringLiteral("%E4%B8%AD"));
    EXPECT_EQ(UrlEncoder::Encode(text, QStringLiteral("GBK")), QStringLiteral("%D6%D0"));
    EXPECT_EQ(UrlEncoder::Encode(QStringLiteral("a b%c+"), QStringLiteral("UTF-8")), QStringLiteral("a%20b%25c%2B"));
}

// Qt's UTF-32 encoder leaves four unwritten bytes after the text for each character
// beyond U+FFFF; they must not reach the result. A lone surrogate is one character,
// written as U+FFFD.
TEST(UrlEncoder, Utf32GivesFourBytesForEachCharacter)
{
    const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80\xf0\x9f\x98\x80");
    const QString lone = QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b");
    const struct
    {
        QString text;
        const char* codec;
        const char* expected;
    } cases[] = {
        {pair, "UTF-32BE", "%00%00%FE%FF%00%01%F6%00%00%01%F6%00"},
        {pair, "UTF-32LE", "%FF%FE%00%00%00%F6%01%00%00%F6%01%00"},
        {lone, "UTF-32BE", "%00%00%FE%FF%00%00%00a%00%00%FF%FD%00%00%00b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncoder::Encode(c.text, QString::fromLatin1(c.codec)), QString::fromLatin1(c.expected)) << c.codec;
    }
}

TEST(UrlEncoder, UnknownOrEmptyCodecNamesGiveTheTextBack)
{
    const QString texts[] = {QStringLiteral("a b%c+d é"), QString()};
    const QString names[] = {QStringLiteral("no-such-codec"), QString()};
    for (const QString& text : texts) {
        for (const QString& name : names)
            EXPECT_EQ(UrlEncoder::Encode(text, name), text) << qPrintable(name);
    }
}

// UTF-16 and UTF-32 would write a byte order mark even before no text at all.
TEST(UrlEncoder, EmptyTextGivesEmptyTextInEveryCodec)
{
    const QList<QByteArray> names = QTextCodec::availableCodecs();
    ASSERT_TRUE(names.contains("UTF-16") && names.contains("UTF-32"));
    for (const QByteArray& name : names) {
        for (const QString& text : {QString(), QString::fromLatin1("")}) {
            const QString encoded = UrlEncoder::Encode(text, QString::fromLatin1(name));
            EXPECT_TRUE(encoded.isEmpty()) << name.constData() << " gives " << qPrintable(encoded);
        }
    }
}
