// ZipInput's entry facts and its verification, which reads without writing.
#include "support/TestSupport.h"
#include "support/RequiredProgram.h"

#include "ZipInputLayout.h"

#include <orlabrix/ZipInput.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <string>
#include <vector>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// The join is a literal concatenation, so ORLABRIX_TEST_DATA_DIR has to expand to a string
// literal. The name is decoded as UTF-8.
QString dataFile(const char* name)
{
    return QStringLiteral(ORLABRIX_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

// The index of the first entry of that name, or -1.
std::int64_t indexOf(ZipInput& archive, const std::wstring& name)
{
    // The search compares decoded names exactly, case included, and passes over entries whose info
    // cannot be had. Where two entries share a name, the lower index wins. The result is signed so
    // that -1 can stand for "not found".
    for (std::uint64_t index = 0; index < archive.GetEntryCount(); ++index) {
        ZipInput::EntryInfo info;
        if (archive.GetEntryInfo(index, info) && info.name == name)
            return static_cast<std::int64_t>(index);
    }
    return -1;
}

// Opens the fixture in archive and finds the entry's index there; fails the test where
// either is missing.
void openAt(ZipInput& archive, const char* fixture, const wchar_t* entry, std::uint64_t& index)
{
    // A fatal assertion returns from this function alone, not from the test that called it, so
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE. Such assertions also need a void function,
    // which is why the index comes back through a parameter.
    ASSERT_TRUE(archive.OpenZipFile(wide(dataFile(fixture))));
    const std::int64_t found = indexOf(archive, entry);
    ASSERT_GE(found, 0) << "no entry " << qt(entry).toStdString();
    // Reached only for a found entry: a -1 cast to unsigned would become a huge index. After a
    // failure above, the caller's index keeps its old value.
    index = static_cast<std::uint64_t>(found);
}

// Fills info from an archive that lives no longer than this call, so the caller reads the facts
// after the archive object is gone. Like openAt, it reports failure by fatal assertion, and
// callers have to check for that.
void entryInfoOf(const char* fixture, const wchar_t* entry, ZipInput::EntryInfo& info)
{
    ZipInput archive;
    std::uint64_t index = 0;
    ASSERT_NO_FATAL_FAILURE(openAt(archive, fixture, entry, index));
    ASSERT_TRUE(archive.GetEntryInfo(index, info));
}

} // namespace

TEST(ZipInputVerifyTest, EachEntryReadsAsItsFixtureWasMade)
{
    struct Case
    {
        const char* archive;
        const wchar_t* entry;
        // 0 sets no limit: the 70000 bytes of legend.bin pass with it. Any other value is
        // inclusive, so 70000 still passes and 69999 gives EnEntryTooLarge.
        std::uint64_t maxBytes;
        ZipInput::EnEntryCheck expected;
    };
    // The rows keep the kinds of failure apart: a wrong checksum, a broken deflate stream, an
    // entry that cannot be read at all, and data longer or shorter than the declared size each
    // have their own result. A folder entry, with no data to read, counts as sound. For huge.bin
    // the limit is 1u << 30, or 1073741824, well under the 4000000000 bytes it declares.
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
        {"deflated-size-off-by-one.zip", L"CustomData/FamilyParameters.xml", 0, ZipInput::EnEntryShorterThanDeclared},
        {"declared-huge.zip", L"Data/huge.bin", 1u << 30, ZipInput::EnEntryTooLarge},
        // Read to its end, a 4 MiB entry stops at the limit.
        {"overlapping-bomb.zip", L"Data/zeros-0007.bin", 0, ZipInput::EnEntrySound},
        {"overlapping-bomb.zip", L"Data/zeros-0007.bin", 4u << 20, ZipInput::EnEntrySound},
    };
    for (const Case& c : cases) {
        // Fixture and entry recur in several rows, so the limit is part of the trace; without it a
        // failure in the three limit rows of legend.bin could not be told apart.
        SCOPED_TRACE(std::string(c.archive) + " " + qt(c.entry).toStdString() + " " + std::to_string(c.maxBytes));
        ZipInput archive;
        std::uint64_t index = 0;
        ASSERT_NO_FATAL_FAILURE(openAt(archive, c.archive, c.entry, index));
        EXPECT_EQ(archive.VerifyEntry(index, c.maxBytes), c.expected);
    }
}

// Verification writes nothing: not in the working folder, not beside the archive.
TEST(ZipInputVerifyTest, VerifyingWritesNothingAndNeedsAnOpenArchive)
{
    // The archive is copied into the sandbox so that anything written beside it would show in the
    // sandbox's listing; the fixture folder is not watched.
    const QString copy = sandboxRoot() + QStringLiteral("/copy/python-deflated.zip");
    writeFile(copy, readFile(dataFile("python-deflated.zip")));
    // Taken after the copy is written, since the copy would otherwise count as a change at the
    // end.
    const QStringList before = treeOf(sandboxRoot());
    ZipInput archive;
    // Before an archive is open there are no entries, and verifying index 0 reports a missing
    // entry just as an index past the end does.
    EXPECT_EQ(archive.GetEntryCount(), 0u);
    EXPECT_EQ(archive.VerifyEntry(0, 0), ZipInput::EnEntryMissing);
    ASSERT_TRUE(archive.OpenZipFile(wide(copy)));
    // Six entries make 0 to 5 the valid indexes; the checks with 6 below probe the first one past
    // the end. The assertion is fatal because the loop counts on that number.
    ASSERT_EQ(archive.GetEntryCount(), 6u);
    for (std::uint64_t index = 0; index < 6; ++index)
        EXPECT_EQ(archive.VerifyEntry(index, 0), ZipInput::EnEntrySound) << index;
    EXPECT_EQ(archive.VerifyEntry(6, 0), ZipInput::EnEntryMissing);
    ZipInput::EntryInfo info;
    // A marker value: the failed call below has to leave the caller's info as it was, neither
    // cleared nor half filled.
    info.name = L"kept";
    EXPECT_FALSE(archive.GetEntryInfo(6, info));
    EXPECT_EQ(info.name, L"kept");
    archive.CloseZipFile();
    EXPECT_EQ(archive.GetEntryCount(), 0u);
    // Compared after closing, so that a file written while the archive closes would be noticed
    // too.
    EXPECT_EQ(treeOf(sandboxRoot()), before);
}

TEST(ZipInputVerifyTest, EntryInfoTellsNamesKindsAndSizes)
{
    struct Case
    {
        const char* archive;
        const wchar_t* entry;
        // The raw bytes of the name in the archive, whereas entry above is the decoded name used
        // to find it. The two differ in form as soon as a name leaves ASCII.
        QByteArray storedName;
        // True in the rows whose non-ASCII name lacks the UTF-8 mark and is therefore decoded as
        // code page 437. Plain ASCII names stay false.
        bool legacyName;
        bool isFolder;
        bool isLink;
        // Whether the name stays below the folder it is extracted to.
        // "CustomData/../../escaped.txt" goes down one level and up two, ending one level above,
        // so it is false; backslashes, a leading slash and a drive letter are judged as well. It
        // speaks of the name alone: the symbolic link row is contained and has isLink set.
        bool contained;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"python-deflated.zip", L"Thumbnails/legend.bin", "Thumbnails/legend.bin", false, false, false, true, 70000},
        {"python-deflated.zip", L"Thumbnails/", "Thumbnails/", false, true, false, true, 0},
        // Marked as UTF-8: its bytes are the name's UTF-8.
        {"python-deflated.zip", L"Daten/Gr\u00f6\u00dfe.txt",
         "Daten/Gr\xc3\xb6\xc3\x9f"
         "e.txt",
         false, false, false, true, 8},
        {"legacy-name.zip", L"\u00f2\u00f6\u00f2i.xml", "\x95\x94\x95i.xml", true, false, false, true, 7},
        {"unmarked-utf8-name.zip", L"Gr\u251c\u2562\u251c\u0192e.txt",
         "Gr\xc3\xb6\xc3\x9f"
         "e.txt",
         true, false, false, true, 9},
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
        ZipInput::EntryInfo info;
        ASSERT_NO_FATAL_FAILURE(entryInfoOf(c.archive, c.entry, info));
        EXPECT_EQ(QByteArray::fromStdString(info.storedName), c.storedName);
        EXPECT_EQ(info.legacyName, c.legacyName);
        EXPECT_EQ(info.isFolder, c.isFolder);
        EXPECT_EQ(info.isLink, c.isLink);
        EXPECT_EQ(info.contained, c.contained);
        // Expected of folders and links too, so the size compared next is a stated one, even where
        // it is 0.
        EXPECT_TRUE(info.sizeKnown);
        EXPECT_EQ(info.size, c.size);
        // An entry with content must have compressed bytes, while an empty one may have none. For
        // size 0 the added 1 makes the check hold anyway: 0 + 1 > 0. For size 8 nothing is added,
        // and a compressedSize of 0 fails.
        EXPECT_GT(info.compressedSize + (c.size == 0 ? 1 : 0), 0u);
    }
}

// The scratch take writes what TakeCurrentEntry writes, but only where nothing
// stands, and leaves no file behind when it fails.
TEST(ZipInputScratchTest, TakesLikeTakeCurrentEntryButNeverReplaces)
{
    struct Case
    {
        const char* archive;
        const wchar_t* entry;
        // Handed to SetEntrySizeLimit, with the same meaning as the limit of VerifyEntry: 0 for
        // none, otherwise inclusive, so 70000 is taken and 69999 refused.
        std::uint64_t limit;
        bool taken;
    };
    // Refusals come for different reasons: the limit, data that does not match its declared size
    // or checksum, a damaged stream, a link, and names that lead out of the folder. All must end
    // alike, with false and no file.
    const Case cases[] = {
        {"python-deflated.zip", L"Thumbnails/legend.bin", 0, true},
        {"python-stored.zip", L"Thumbnails/legend.bin", 70000, true},
        {"python-data-descriptor.zip", L"Daten/Gr\u00f6\u00dfe.txt", 0, true},
        {"python-deflated.zip", L"Thumbnails/legend.bin", 69999, false},
        {"lying-size.zip", L"CustomData/FamilyParameters.xml", 0, false},
        {"crc-mismatch.zip", L"CustomData/FamilyParameters.xml", 0, false},
        {"corrupt-deflate.zip", L"CustomData/FamilyParameters.xml", 0, false},
        {"deflated-size-off-by-one.zip", L"CustomData/FamilyParameters.xml", 0, false},
        {"symlink-family-parameters.zip", L"CustomData/FamilyParameters.xml", 0, false},
        {"parent-entry.zip", L"../escaped.txt", 0, false},
        {"absolute-entry.zip", L"/tmp/orlabrix-absolute-entry.txt", 0, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + qt(c.entry).toStdString());
        // A new folder for each row: a file left by an earlier row would make a later take fail
        // and would spoil the listing.
        const QString top = sandboxRoot() + QStringLiteral("/scratch-%1").arg(++round);
        // The target lies two levels below top, so that "../escaped.txt" would land in top/inner,
        // where the listing of top still finds it.
        const QString folder = top + QStringLiteral("/inner/extract");
        ASSERT_TRUE(QDir().mkpath(folder));
        ZipInput archive;
        archive.SetEntrySizeLimit(c.limit);
        ASSERT_TRUE(archive.OpenZipFile(wide(dataFile(c.archive))));
        // Selects the current entry, on which both kinds of take below work. With false the name
        // must match in case.
        ASSERT_TRUE(archive.GoToEntry(c.entry, false));
        EXPECT_EQ(archive.TakeCurrentEntryAsScratch(wide(folder)), c.taken);
        const QString path = folder + QLatin1Char('/') + qt(c.entry);
        // The pattern keeps paths that do not end in a slash, which drops folders. A failed take
        // may thus leave empty folders behind, but no file. The listing is made before the test
        // itself writes into the folder below.
        const QStringList files = treeOf(top).filter(QRegularExpression(QStringLiteral("[^/]$")));
        if (c.taken) {
            // Outside top, in a folder of its own, so that the ordinary take neither meets the
            // scratch file nor appears in its listing.
            const QString reference = sandboxRoot() + QStringLiteral("/reference-%1").arg(round);
            ASSERT_TRUE(QDir().mkpath(reference));
            // No new GoToEntry is needed: the scratch take must leave the same entry current.
            ASSERT_TRUE(archive.TakeCurrentEntry(wide(reference), std::wstring()));
            EXPECT_EQ(readFile(path), readFile(reference + QLatin1Char('/') + qt(c.entry)));
            // Exactly one file, at the entry's own path, which also rules out a leftover temporary
            // file.
            EXPECT_EQ(files, QStringList{QStringLiteral("inner/extract/") + qt(c.entry)});
            // A second take finds the file there and leaves it as it is.
            writeFile(path, "kept");
            EXPECT_FALSE(archive.TakeCurrentEntryAsScratch(wide(folder)));
            EXPECT_EQ(readFile(path), QByteArray("kept"));
        } else {
            EXPECT_EQ(files, QStringList());
        }
    }
    // An absolute name would be written outside the sandbox, where the listings above cannot see
    // it, so its path is checked directly. A file already there before the run fails this too.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/orlabrix-absolute-entry.txt")));
}

TEST(ZipInputScratchTest, NeverWritesThroughALink)
{
    // On Windows QFile::link makes a shortcut file, not a symbolic link, so the situation tested
    // here would not arise.
    ORLABRIX_SKIP_ON_WINDOWS(ORLABRIX_NO_LINKS_UNDER_WINE);
    const QString outside = sandboxRoot() + QStringLiteral("/outside");
    writeFile(outside + QStringLiteral("/victim.xml"), "original");
    const QString folder = sandboxRoot() + QStringLiteral("/extract");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/CustomData")));
    // First trap: the entry's own path is a link to a file outside, and following it would
    // overwrite victim.xml.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.xml"),
                            folder + QStringLiteral("/CustomData/FamilyParameters.xml")));
    // Second trap: the parent folder is the link. Nothing stands at the entry's path yet, so a
    // check of the last path component alone would not notice, and a new file would appear in
    // outside.
    const QString linkedFolder = sandboxRoot() + QStringLiteral("/linked");
    ASSERT_TRUE(QDir().mkpath(linkedFolder));
    ASSERT_TRUE(QFile::link(outside, linkedFolder + QStringLiteral("/CustomData")));
    for (const QString& base : {folder, linkedFolder}) {
        ZipInput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("python-deflated.zip"))));
        ASSERT_TRUE(archive.GoToEntry(L"CustomData/FamilyParameters.xml", false));
        EXPECT_FALSE(archive.TakeCurrentEntryAsScratch(wide(base))) << qPrintable(base);
    }
    // The two checks belong to the two traps: the listing shows a file added through the linked
    // folder, the content shows a write through the linked file.
    EXPECT_EQ(treeOf(outside), QStringList{QStringLiteral("victim.xml")});
    EXPECT_EQ(readFile(outside + QStringLiteral("/victim.xml")), QByteArray("original"));
}

// An ASCII name is looked up by its stored bytes, but an unmarked name decodes as
// code page 437, where the byte 01 is "\u263a": the bytes alone must not make it match.
TEST(ZipInputScratchTest, LookupByStoredBytesStillDecodesTheName)
{
    const QString zipPath = sandboxRoot() + QStringLiteral("/control-char.zip");
    // The escape \x01 ends at the dot, which is no hex digit, so the name holds one control
    // character. The plain entry serves the lookups that should work by stored bytes.
    writeZip(zipPath, {{QStringLiteral("Data/a\x01.txt"), "x"}, {QStringLiteral("Data/plain.txt"), "y"}});
    ZipInput archive;
    ASSERT_TRUE(archive.OpenZipFile(wide(zipPath)));
    EXPECT_FALSE(archive.GoToEntry(L"Data/a\x01.txt", false));
    EXPECT_TRUE(archive.GoToEntry(L"Data/a\u263a.txt", false));
    EXPECT_TRUE(archive.GoToEntry(L"Data/plain.txt", false));
    // With true the case of the name is ignored.
    EXPECT_TRUE(archive.GoToEntry(L"DATA/PLAIN.TXT", true));
    // One letter short of a stored name: a comparison over the length of the wanted name alone
    // would wrongly match.
    EXPECT_FALSE(archive.GoToEntry(L"Data/plain.tx", false));
}

// Where the entries lie, as libzip read them: one after the other from the start, each
// data after its header; a stub or a gap shows as room between them; a data
// descriptor belongs to its entry.
TEST(ZipInputVerifyTest, TheLayoutPlacesEachEntryWhereLibzipReadsIt)
{
    const struct
    {
        const char* archive;
        // False for the fixture whose second entry has a local header at odds with the central
        // directory; index 1 is then the one entry expected in disagreeingEntries.
        bool headersAgree;
        std::uint64_t firstOffset;   // of the first entry's local header
        std::uint64_t gapBeforeLast; // between the last two entries
    } cases[] = {
        {"python-deflated.zip", true, 0, 0},    {"python-data-descriptor.zip", true, 0, 0},
        {"stub-in-front.zip", true, 62, 0},     {"gap-between-entries.zip", true, 0, 100},
        {"local-crc-differs.zip", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        ZipInput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(dataFile(c.archive))));
        ArchiveLayout layout;
        ASSERT_TRUE(GetArchiveLayout(archive, layout));
        EXPECT_EQ(layout.headersAgree, c.headersAgree);
        EXPECT_EQ(layout.disagreeingEntries,
                  c.headersAgree ? std::vector<std::uint64_t>() : std::vector<std::uint64_t>{1});
        // Disagreeing headers are reported beside the layout and do not count as a failure to make
        // it, so this holds for every fixture.
        EXPECT_EQ(layout.failure, ArchiveLayout::EnLaidOut);
        EXPECT_EQ(layout.fileSize, static_cast<std::uint64_t>(QFile(dataFile(c.archive)).size()));
        // Fatal, because the loop uses one index both for the layout and for the archive.
        ASSERT_EQ(layout.entries.size(), archive.GetEntryCount());
        // Where the last placed entry ended. It starts at 0, so the first difference measures the
        // room in front of the first entry.
        std::uint64_t end = 0;
        for (std::size_t index = 0; index < layout.entries.size(); ++index) {
            const EntryPlacement& place = layout.entries[index];
            ZipInput::EntryInfo info;
            ASSERT_TRUE(archive.GetEntryInfo(index, info));
            // An entry may lack a place only in the fixture with disagreeing headers. It leaves
            // end alone, so the next placed entry is measured from the last one that had a place.
            if (!place.known) {
                EXPECT_FALSE(c.headersAgree);
                EXPECT_EQ(info.compressedSize, 0u); // only an empty entry goes unplaced
                continue;
            }
            // With a stub in front the first difference is 62 - 0 = 62; with the gap the last one
            // is 100; the others are 0. The subtraction is unsigned, so an entry that overlapped
            // the one before would wrap to a huge number and fail.
            EXPECT_EQ(place.headerOffset - end, index == 0                           ? c.firstOffset
                                                : index + 1 == layout.entries.size() ? c.gapBeforeLast
                                                                                     : 0u);
            // A local header has 30 fixed bytes, then the name, then an optional extra field,
            // hence "at least". For "Thumbnails/legend.bin", 21 bytes long, the data starts 51
            // bytes or more after the header.
            EXPECT_GE(place.dataOffset, place.headerOffset + 30 + info.storedName.size());
            EXPECT_GE(place.end, place.dataOffset + info.compressedSize);
            // A data descriptor may follow the data and is counted as the entry's. At its longest
            // it has 24 bytes: a 4-byte signature, a 4-byte checksum and two 8-byte sizes.
            EXPECT_LE(place.end, place.dataOffset + info.compressedSize + 24);
            end = place.end;
        }
    }
}

// Local headers that differ from the central directory only where libzip's consistency
// check looks (a higher version needed, another time or date, bytes after the end
// record) are laid out as that check refuses them: each entry holding data placed where
// libzip reads it, the empty ones not, and no header disagreeing; flags that differ,
// which it does not compare, leave every entry placed.
TEST(ZipInputVerifyTest, TheLayoutFollowsTheConsistencyCheckWhereOnlyItRefuses)
{
    const QByteArray original = readFile(dataFile("python-stored.zip"));
    // A fixed offset into the fixture: a rebuilt python-stored.zip whose first entry has another
    // length moves this header. The signature check below then stops the test before it alters the
    // wrong bytes.
    constexpr int second = 41; // the local header of "CustomData/FamilyParameters.xml"
    ASSERT_EQ(original.mid(second, 4), QByteArray("PK\x03\x04", 4));
    const struct
    {
        const char* what;
        // Offsets as the ZIP format sets them: 4 is the version needed, 6 the flags, 10 the time,
        // and 13 the high byte of the date, which starts at 12.
        int at; // in the second entry's local header; -1 to append bytes to the file
        // A mask, not the new byte: it is combined by exclusive or with what stands there, and as
        // it is never 0 the byte is sure to change. A version byte of 20 would become 20 ^ 45 =
        // 57. With at set to -1 it is the byte appended.
        char value;
        bool refused;
    } cases[] = {
        {"version needed", 4, 45, true}, {"time", 10, 0x21, true},
        {"date", 13, 0x41, true},        {"bytes after the end record", -1, 'x', true},
        {"flags", 6, 0x02, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts again from the untouched bytes, so the file differs from the fixture in
        // one respect only.
        QByteArray bytes = original;
        if (c.at < 0)
            bytes.append(c.value);
        else
            bytes[second + c.at] = static_cast<char>(bytes[second + c.at] ^ c.value);
        const QString path = sandboxRoot() + QStringLiteral("/differs.zip");
        writeFile(path, bytes);
        // Both ways to a layout must agree: opening first and asking afterwards, or having it made
        // while opening.
        for (const bool laidOutWhenOpened : {false, true}) {
            SCOPED_TRACE(laidOutWhenOpened ? "opened as laid out" : "laid out after");
            ZipInput archive;
            ArchiveLayout layout;
            if (laidOutWhenOpened) {
                ASSERT_TRUE(OpenZipFileLaidOut(archive, wide(path), layout));
            } else {
                ASSERT_TRUE(archive.OpenZipFile(wide(path)));
                ASSERT_TRUE(GetArchiveLayout(archive, layout));
            }
            EXPECT_TRUE(layout.headersAgree);
            EXPECT_TRUE(layout.disagreeingEntries.empty());
            EXPECT_TRUE(layout.localHeaderFaults.empty());
            ASSERT_EQ(layout.entries.size(), archive.GetEntryCount());
            for (std::size_t index = 0; index < layout.entries.size(); ++index) {
                ZipInput::EntryInfo info;
                ASSERT_TRUE(archive.GetEntryInfo(index, info));
                SCOPED_TRACE(info.storedName);
                // Reads as: when the check refuses the file, an entry is placed only if it holds
                // data; otherwise all are placed. A folder entry is thus unplaced in the "time"
                // row and placed in the "flags" row.
                EXPECT_EQ(layout.entries[index].known, !c.refused || info.compressedSize > 0);
            }
            // The altered entry holds data, so it has a place even in the refused rows, and it is
            // still where its header was changed.
            EXPECT_EQ(layout.entries[1].headerOffset, static_cast<std::uint64_t>(second));
        }
    }
}

// ReadEntry gives the entry's bytes as checked, and nothing for a broken one; the hook
// of VerifyEntry sees the bytes as they come and stops the reading.
TEST(ZipInputVerifyTest, EntriesReadIntoMemoryAndVerifyUnderAHook)
{
    ZipInput archive;
    ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("python-deflated.zip"))));
    const std::int64_t legend = indexOf(archive, L"Thumbnails/legend.bin");
    ASSERT_GE(legend, 0);
    const auto index = static_cast<std::uint64_t>(legend);
    std::string bytes;
    EXPECT_EQ(archive.ReadEntry(index, 0, bytes), ZipInput::EnEntrySound);
    ASSERT_EQ(bytes.size(), 70000u);
    // One byte is checked against the fixture's pattern: 251 * 31 + 1 = 7782, which is 102 modulo
    // 256. The cast keeps a signed char from giving a negative number.
    EXPECT_EQ(static_cast<unsigned char>(bytes[251]), (251 * 31 + 1) % 256);
    // The string still holds 70000 bytes from the read before. A refused read has to empty it, not
    // leave the old content or the first 1000 bytes.
    EXPECT_EQ(archive.ReadEntry(index, 1000, bytes), ZipInput::EnEntryTooLarge);
    EXPECT_TRUE(bytes.empty());

    std::vector<std::uint64_t> seen;
    EXPECT_EQ(archive.VerifyEntry(index, 0,
                                  [&](std::uint64_t read) {
                                      // The hook is given the running total, not the size of the
                                      // latest piece, so the values never fall and the last one
                                      // equals the entry's size. Returning true lets the reading
                                      // go on.
                                      seen.push_back(read);
                                      return true;
                                  }),
              ZipInput::EnEntrySound);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 70000u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Stopping by the hook has a result of its own, so a caller can tell it from a damaged entry.
    EXPECT_EQ(archive.VerifyEntry(index, 0, [](std::uint64_t) { return false; }), ZipInput::EnEntryStopped);

    ZipInput broken;
    ASSERT_TRUE(broken.OpenZipFile(wide(dataFile("crc-mismatch.zip"))));
    // A wrong checksum shows only once all the data has been read, so by then there are bytes to
    // hold back; the caller must get none of them.
    EXPECT_EQ(broken.ReadEntry(0, 0, bytes), ZipInput::EnEntryCrcMismatch);
    EXPECT_TRUE(bytes.empty());
}

// The method by number, and whether this build reads it.
TEST(ZipInputVerifyTest, EntryInfoTellsTheMethodAndWhetherItCanBeRead)
{
    const struct
    {
        const char* archive;
        const wchar_t* entry;
        // The numbers of the ZIP format: 0 is stored, 8 deflate, 12 bzip2, 14 LZMA. The last
        // fixture reports 8, the compression beneath its AES encryption.
        int method;
        // In libzip's numbering: 0 for none, 1 for the traditional ZIP cipher, 0x0103 for AES-256.
        int encryption;
        // Encryption counts here as well as the method: stored and deflated data, readable in the
        // first rows, are not readable once encrypted. The method number is reported even where
        // the data cannot be read.
        bool readable;
    } cases[] = {
        {"python-deflated.zip", L"CustomData/FamilyParameters.xml", 8, 0, true},
        {"python-stored.zip", L"CustomData/FamilyParameters.xml", 0, 0, true},
#if !defined(Q_OS_WIN) // the prebuilt Windows libzip has no bzip2
        {"bzip2-zeros.zip", L"Data/zeros.bin", 12, 0, true},
#endif
        {"lzma-document.zip", L"CustomData/FamilyParameters.xml", 14, 0, false},
        {"unknown-method.zip", L"CustomData/FamilyParameters.xml", 77, 0, false},
        {"encrypted-flag.zip", L"CustomData/FamilyParameters.xml", 0, 1, false},
        {"aes-encrypted.zip", L"CustomData/FamilyParameters.xml", 8, 0x0103, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        ZipInput::EntryInfo info;
        ASSERT_NO_FATAL_FAILURE(entryInfoOf(c.archive, c.entry, info));
        EXPECT_EQ(info.method, c.method);
        EXPECT_EQ(info.encryption, c.encryption);
        EXPECT_EQ(info.methodReadable, c.readable);
    }
}
