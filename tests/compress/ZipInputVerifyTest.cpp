// ZipInput's entry facts and its verification, which reads without writing.
#include "support/TestSupport.h"

#include <orlabrix/ZipInput.h>

#include <gtest/gtest.h>

#include <QDir>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

QString dataFile(const char* name)
{
    return QStringLiteral(ORLABRIX_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

// The index of the first entry of that name, or -1.
std::int64_t indexOf(ZipInput& archive, const std::wstring& name)
{
    for (std::uint64_t index = 0; index < archive.GetEntryCount(); ++index) {
        ZipInput::EntryInfo info;
        if (archive.GetEntryInfo(index, info) && info.name == name)
            return static_cast<std::int64_t>(index);
    }
    return -1;
}

} // namespace

TEST(ZipInputVerifyTest, EachEntryReadsAsItsFixtureWasMade)
{
    struct Case
    {
        const char* archive;
        const wchar_t* entry;
        std::uint64_t maxBytes;
        ZipInput::EnEntryCheck expected;
    };
    const Case cases[] = {
        {"python-deflated.zip", L"Thumbnails/legend.bin", 0, ZipInput::EnEntrySound},
        {"python-stored.zip", L"Thumbnails/legend.bin", 0, ZipInput::EnEntrySound},
        {"python-data-descriptor.zip", L"Thumbnails/legend.bin", 0, ZipInput::EnEntrySound},
        {"python-deflated.zip", L"CustomData/", 0, ZipInput::EnEntrySound},
        {"python-deflated.zip", L"Thumbnails/legend.bin", 70000, ZipInput::EnEntrySound},
        {"python-deflated.zip", L"Thumbnails/legend.bin", 69999, ZipInput::EnEntryTooLarge},
        {"crc-mismatch.zip", L"CustomData/FamilyParameters.xml", 0, ZipInput::EnEntryCrcMismatch},
        {"corrupt-deflate.zip", L"CustomData/FamilyParameters.xml", 0, ZipInput::EnEntryDamaged},
        {"encrypted-flag.zip", L"CustomData/FamilyParameters.xml", 0, ZipInput::EnEntryUnsupported},
        {"unknown-method.zip", L"CustomData/FamilyParameters.xml", 0, ZipInput::EnEntryUnsupported},
        {"lying-size.zip", L"CustomData/FamilyParameters.xml", 0, ZipInput::EnEntryLongerThanDeclared},
        {"deflated-size-off-by-one.zip", L"CustomData/FamilyParameters.xml", 0,
         ZipInput::EnEntryShorterThanDeclared},
        {"declared-huge.zip", L"Data/huge.bin", 1u << 30, ZipInput::EnEntryTooLarge},
        // Read to its end, a 4 MiB entry stops at the limit.
        {"overlapping-bomb.zip", L"Data/zeros-0007.bin", 0, ZipInput::EnEntrySound},
        {"overlapping-bomb.zip", L"Data/zeros-0007.bin", 4u << 20, ZipInput::EnEntrySound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + qt(c.entry).toStdString() + " " + std::to_string(c.maxBytes));
        ZipInput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(dataFile(c.archive))));
        const std::int64_t index = indexOf(archive, c.entry);
        ASSERT_GE(index, 0);
        EXPECT_EQ(archive.VerifyEntry(static_cast<std::uint64_t>(index), c.maxBytes), c.expected);
    }
}

// Verification writes nothing: not in the working folder, not beside the archive.
TEST(ZipInputVerifyTest, VerifyingWritesNothingAndNeedsAnOpenArchive)
{
    const QString copy = sandboxRoot() + QStringLiteral("/copy/python-deflated.zip");
    writeFile(copy, readFile(dataFile("python-deflated.zip")));
    const QStringList before = treeOf(sandboxRoot());
    ZipInput archive;
    EXPECT_EQ(archive.GetEntryCount(), 0u);
    EXPECT_EQ(archive.VerifyEntry(0, 0), ZipInput::EnEntryMissing);
    ASSERT_TRUE(archive.OpenZipFile(wide(copy)));
    ASSERT_EQ(archive.GetEntryCount(), 6u);
    for (std::uint64_t index = 0; index < 6; ++index)
        EXPECT_EQ(archive.VerifyEntry(index, 0), ZipInput::EnEntrySound) << index;
    EXPECT_EQ(archive.VerifyEntry(6, 0), ZipInput::EnEntryMissing);
    ZipInput::EntryInfo info;
    info.name = L"kept";
    EXPECT_FALSE(archive.GetEntryInfo(6, info));
    EXPECT_EQ(info.name, L"kept");
    archive.CloseZipFile();
    EXPECT_EQ(archive.GetEntryCount(), 0u);
    EXPECT_EQ(treeOf(sandboxRoot()), before);
}

TEST(ZipInputVerifyTest, EntryInfoTellsNamesKindsAndSizes)
{
    struct Case
    {
        const char* archive;
        const wchar_t* entry;
        QByteArray storedName;
        bool legacyName;
        bool isFolder;
        bool isLink;
        bool contained;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"python-deflated.zip", L"Thumbnails/legend.bin", "Thumbnails/legend.bin", false, false, false, true, 70000},
        {"python-deflated.zip", L"Thumbnails/", "Thumbnails/", false, true, false, true, 0},
        // Marked as UTF-8: its bytes are the name's UTF-8.
        {"python-deflated.zip", L"Daten/Gr\u00f6\u00dfe.txt", "Daten/Gr\xc3\xb6\xc3\x9f" "e.txt", false, false, false,
         true, 8},
        {"legacy-name.zip", L"\u00f2\u00f6\u00f2i.xml", "\x95\x94\x95i.xml", true, false, false, true, 7},
        {"unmarked-utf8-name.zip", L"Gr\u251c\u2562\u251c\u0192e.txt", "Gr\xc3\xb6\xc3\x9f" "e.txt", true, false, false,
         true, 9},
        {"parent-entry.zip", L"../escaped.txt", "../escaped.txt", false, false, false, false, 8},
        {"nested-parent-entry.zip", L"CustomData/../../escaped.txt", "CustomData/../../escaped.txt", false, false,
         false, false, 8},
        {"backslash-parent-entry.zip", L"CustomData\\..\\..\\escaped.txt", "CustomData\\..\\..\\escaped.txt", false,
         false, false, false, 8},
        {"absolute-entry.zip", L"/tmp/orlabrix-absolute-entry.txt", "/tmp/orlabrix-absolute-entry.txt", false, false,
         false, false, 8},
        {"drive-letter-entry.zip", L"C:/escaped.txt", "C:/escaped.txt", false, false, false, false, 8},
        {"symlink-family-parameters.zip", L"CustomData/FamilyParameters.xml", "CustomData/FamilyParameters.xml", false,
         false, true, true, 11},
        {"declared-huge.zip", L"Data/huge.bin", "Data/huge.bin", false, false, false, true, 4000000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.storedName.toStdString());
        ZipInput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(dataFile(c.archive))));
        const std::int64_t index = indexOf(archive, c.entry);
        ASSERT_GE(index, 0);
        ZipInput::EntryInfo info;
        ASSERT_TRUE(archive.GetEntryInfo(static_cast<std::uint64_t>(index), info));
        EXPECT_EQ(QByteArray::fromStdString(info.storedName), c.storedName);
        EXPECT_EQ(info.legacyName, c.legacyName);
        EXPECT_EQ(info.isFolder, c.isFolder);
        EXPECT_EQ(info.isLink, c.isLink);
        EXPECT_EQ(info.contained, c.contained);
        EXPECT_TRUE(info.sizeKnown);
        EXPECT_EQ(info.size, c.size);
        EXPECT_GT(info.compressedSize + (c.size == 0 ? 1 : 0), 0u);
    }
}
