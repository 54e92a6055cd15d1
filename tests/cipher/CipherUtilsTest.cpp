#include <orlabrix/CipherUtils.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

struct Vector
{
    const char* input;
    const wchar_t* digest;
};

// RFC 1321, appendix A.5.
const Vector rfc1321Vectors[] = {
    {"", L"d41d8cd98f00b204e9800998ecf8427e"},
    {"a", L"0cc175b9c0f1b6a831c399e269772661"},
    {"abc", L"900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", L"c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", L"d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     L"57edf4a22be3c955ac49da2e2107b67a"},
};

} // namespace

TEST(CipherUtils, BytesGiveTheRfc1321Digests)
{
    for (const Vector& vector : rfc1321Vectors)
        EXPECT_EQ(CipherUtils::GetBytesMd5(QByteArray(vector.input)), vector.digest) << vector.input;
}

TEST(CipherUtils, TextGivesTheRfc1321DigestsExceptForTheEmptyText)
{
    for (const Vector& vector : rfc1321Vectors) {
        const std::wstring expected = *vector.input ? vector.digest : L"";
        EXPECT_EQ(CipherUtils::ToMd5(QString::fromLatin1(vector.input).toStdWString()), expected) << vector.input;
    }
    EXPECT_EQ(CipherUtils::ToMd5(L" "), CipherUtils::GetBytesMd5(QByteArray(" ")));
}

TEST(CipherUtils, FilesGiveTheDigestsOfTheirBytes)
{
    for (const Vector& vector : rfc1321Vectors) {
        const QString path = workFolder() + QStringLiteral("/vector.bin");
        writeFile(path, QByteArray(vector.input));
        EXPECT_EQ(CipherUtils::GetFileMd5(wide(path)), vector.digest) << vector.input;
    }
}

// Bytes that text mode or a short read would change: line ends, NULs, and more than
// one read's worth.
TEST(CipherUtils, FileAndBytesAgree)
{
    QByteArray bytes("line\r\nline\nline\r\0\0\xff", 20);
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (int i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 131) ^ (i >> 9));
    for (const QByteArray& content : {bytes, large}) {
        const QString path = workFolder() + QStringLiteral("/content.bin");
        writeFile(path, content);
        const std::wstring digest = CipherUtils::GetFileMd5(wide(path));
        EXPECT_EQ(digest, CipherUtils::GetBytesMd5(content));
        EXPECT_EQ(digest.size(), 32u);
    }
}

TEST(CipherUtils, NonAsciiTextIsDigestedAsUtf8)
{
    const QString texts[] = {
        QStringLiteral("Grüße"),
        QStringLiteral("日本語のテキスト"),
        QString::fromUtf8("emoji \xf0\x9f\x98\x80 outside the BMP"),
    };
    for (const QString& text : texts) {
        const std::wstring digest = CipherUtils::ToMd5(text.toStdWString());
        EXPECT_EQ(digest, CipherUtils::GetBytesMd5(text.toUtf8())) << qPrintable(text);
        EXPECT_NE(digest,
                  CipherUtils::GetBytesMd5(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)));
    }
    // Known digests of the UTF-8 bytes, as md5sum gives them.
    EXPECT_EQ(CipherUtils::ToMd5(L"\u00e9"), L"66ddcd97cfdeabb2f6fb8a999b4bc76f");
    EXPECT_EQ(CipherUtils::ToMd5(L"Gr\u00fc\u00dfe"), L"49c5f675b49037b6044b803ac9d1a6d7");
}

TEST(CipherUtils, NoDigestForWhatCannotBeRead)
{
    QDir().mkpath(workFolder() + QStringLiteral("/folder"));
    const std::wstring paths[] = {L"", wide(workFolder() + QStringLiteral("/missing.bin")),
                                  wide(workFolder() + QStringLiteral("/folder"))};
    for (const std::wstring& path : paths)
        EXPECT_EQ(CipherUtils::GetFileMd5(path), L"") << qPrintable(qt(path));
}

// /proc/self/mem opens, but reading it at offset 0 fails: a read error after the open.
TEST(CipherUtils, NoDigestWhenReadingFailsPartWay)
{
    QFile probe(QStringLiteral("/proc/self/mem"));
    char byte = 0;
    if (!probe.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || probe.read(&byte, 1) >= 0)
        GTEST_SKIP() << "no file here opens and then fails to read";
    probe.close();
    EXPECT_EQ(CipherUtils::GetFileMd5(L"/proc/self/mem"), L"");
}

TEST(CipherUtils, AnEmptyFileHasTheDigestOfNoBytes)
{
    const QString path = workFolder() + QStringLiteral("/empty.bin");
    writeFile(path);
    EXPECT_EQ(CipherUtils::GetFileMd5(wide(path)), L"d41d8cd98f00b204e9800998ecf8427e");
}

// A path beginning with ":" names one of the application's Qt resources
// (digests.qrc), never a file on disk, even when one of that name exists.
TEST(CipherUtils, QtResourcesAreDigestedLikeFiles)
{
    EXPECT_EQ(CipherUtils::GetFileMd5(L":/digests/abc.txt"), L"900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CipherUtils::GetFileMd5(L":/digests"), L"");
    writeFile(workFolder() + QStringLiteral("/:not-a-resource"), "abc");
    EXPECT_EQ(CipherUtils::GetFileMd5(L":not-a-resource"), L"");
}
