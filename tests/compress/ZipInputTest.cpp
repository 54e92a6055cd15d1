// ZipInput on archives from other writers (Python's zipfile, committed under
// tests/data; Info-ZIP's zip, run here) and on hand-made hostile ones.
#include "support/RequiredProgram.h"
#include "support/TestSupport.h"

#include <orlabrix/ZipInput.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// Adjacent literals join at compile time, so the folder macro must expand to a plain string
// literal. The name is decoded as UTF-8.
QString dataFile(const char* name)
{
    return QStringLiteral(ORLABRIX_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

// What every well-formed fixture holds (see tests/data/make_archives.py).
QByteArray legendBytes()
{
    // At 70000 bytes this is the largest package entry, and TheEntrySizeLimitBoundsOneTake relies
    // on that exact length.
    QByteArray bytes(70000, '\0');
    // The i * 31 term alone would repeat every 256 bytes; i / 251 shifts each stretch so that a
    // lost or swapped block shows. Byte 0 is 0, byte 1 is 31, and byte 256 is (7936 + 1) % 256 =
    // 1, not 0 again.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) % 256);
    return bytes;
}

// The order counts: tests read FamilyParameters.xml as entry 0, and Fixture::entries() renames the
// last one, so the name with non-ASCII letters has to stay at the end. The list is built once and
// handed out by reference; take a copy to change it.
const QVector<ZipEntry>& packageEntries()
{
    static const QVector<ZipEntry> entries{
        {QStringLiteral("CustomData/FamilyParameters.xml"),
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<family><category GUID=\"{5a1d3c2e-0000-4000-8000-00000000a001}\"/></family>\n")},
        {QStringLiteral("CustomData/component_editor_version.xml"),
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Version><ProjectAppName>Brix Studio"
                           "</ProjectAppName><ProjectAppVersion>3.2.1</ProjectAppVersion>"
                           "<ComponentEditorVersion>1.4</ComponentEditorVersion></Version>\n")},
        {QStringLiteral("Thumbnails/legend.bin"), legendBytes()},
        {QStringLiteral("Daten/Gr\u00f6\u00dfe.txt"), QStringLiteral("Gr\u00f6\u00dfe\n").toUtf8()},
    };
    return entries;
}

// The tree that extracting packageEntries() must leave, compared as an ordered list: each folder
// ends in "/" and stands before what it holds. A new package entry needs its line here too, along
// with any folder it brings.
const QStringList& packageTree()
{
    static const QStringList tree{QStringLiteral("CustomData/"),
                                  QStringLiteral("CustomData/FamilyParameters.xml"),
                                  QStringLiteral("CustomData/component_editor_version.xml"),
                                  QStringLiteral("Daten/"),
                                  QStringLiteral("Daten/Gr\u00f6\u00dfe.txt"),
                                  QStringLiteral("Thumbnails/"),
                                  QStringLiteral("Thumbnails/legend.bin")};
    return tree;
}

// A fresh, existing folder in the sandbox.
QString makeFolder(const QString& name)
{
    // mkpath also succeeds for a folder that is already there and keeps its contents. A caller
    // that counts on an empty folder must therefore pass a name not used before, which is why
    // several tests number theirs.
    const QString path = sandboxRoot() + QLatin1Char('/') + name;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

// Info-ZIP's zip over a folder holding the package entries; "-" as output writes to
// a pipe, so every entry gets a data descriptor.
QString infoZipPackage(const QString& name, const QStringList& options)
{
    // The suffix keeps the source folder apart from the archive, which takes the bare name in the
    // same sandbox.
    const QString source = makeFolder(name + QStringLiteral(".source"));
    for (const ZipEntry& entry : packageEntries())
        writeFile(source + QLatin1Char('/') + entry.name, entry.bytes);
    const QString zipPath = sandboxRoot() + QLatin1Char('/') + name;
    QByteArray output;
    QByteArray errors;
    // A "-" among the options already stands where zip expects the archive's name, so only "."
    // follows it; otherwise the path is put in before ".". The two forms are "-q -r -X - ." and
    // "-q -r -X -0 <path>/zip-stored.zip .". This also means that "-" must come last in the
    // options.
    const bool toPipe = options.contains(QStringLiteral("-"));
    const QStringList arguments =
        QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-X")} + options
        + (toPipe ? QStringList{QStringLiteral(".")} : QStringList{zipPath, QStringLiteral(".")});
    // "." has to mean the source folder, so that the stored names begin at "CustomData/" and
    // "Daten/" and carry no sandbox path.
    EXPECT_EQ(runProgram(QStringLiteral("zip"), arguments, &output, &errors, source), 0) << errors.constData();
    // Without a pipe zip has written the archive itself, and its captured output must not replace
    // it.
    if (toPipe)
        writeFile(zipPath, output);
    return zipPath;
}

// Debian's Info-ZIP stores the UTF-8 bytes of a name without the UTF-8 mark, so the
// name reads as code page 437 there: C3 B6 C3 9F become these four characters.
const QString markedName = QStringLiteral("Daten/Gr\u00f6\u00dfe.txt");
// One character per stored byte: the two letters beyond ASCII take two bytes each, so they read
// back as four characters.
const QString unmarkedName = QStringLiteral("Daten/Gr\u251c\u2562\u251c\u0192e.txt");

// One archive with the package's contents, and the name under which ZipInput must show its
// non-ASCII entry. That name is the one thing in which the expected results differ between
// writers.
struct Fixture
{
    const char* label;
    QString path;
    QString nonAsciiName;

    QVector<ZipEntry> entries() const
    {
        // A copy, so that renaming the last entry leaves the shared list as it is.
        QVector<ZipEntry> list = packageEntries();
        list.last().name = nonAsciiName;
        return list;
    }
    QStringList tree() const
    {
        QStringList list = packageTree();
        // Only the one file's line contains the whole marked name; "Daten/" is shorter and stays.
        // The order stays right as well, since the renamed file is still the only one in its
        // folder.
        list.replaceInStrings(markedName, nonAsciiName);
        return list;
    }
};

// Not a plain table: each call runs zip three times and writes sources and archives into the
// sandbox. Call it once in a test, and only after the program zip has been required.
std::vector<Fixture> wellFormedFixtures()
{
    return {
        {"python deflated", dataFile("python-deflated.zip"), markedName},
        {"python stored", dataFile("python-stored.zip"), markedName},
        {"python data descriptors", dataFile("python-data-descriptor.zip"), markedName},
        {"zip deflated", infoZipPackage(QStringLiteral("zip-deflated.zip"), {}), unmarkedName},
        {"zip stored", infoZipPackage(QStringLiteral("zip-stored.zip"), {QStringLiteral("-0")}), unmarkedName},
        {"zip to a pipe", infoZipPackage(QStringLiteral("zip-pipe.zip"), {QStringLiteral("-")}), unmarkedName},
    };
}

} // namespace

// Each archive is read in two ways, entry by entry and then whole, and both must give the same
// bytes.
TEST(ZipInputTest, ReadsEveryEntryOfArchivesFromOtherWriters)
{
    ORLABRIX_REQUIRE_PROGRAM("zip");
    // Counts over all fixtures and is never reset, so no folder is used twice: the first fixture
    // takes one-1 to one-4 and all-5, the second starts at one-6, and six fixtures end at all-30.
    int round = 0;
    for (const Fixture& fixture : wellFormedFixtures()) {
        SCOPED_TRACE(fixture.label);
        ZipInput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(fixture.path)));
        for (const ZipEntry& entry : fixture.entries()) {
            SCOPED_TRACE(qPrintable(entry.name));
            const QString folder = makeFolder(QStringLiteral("one-%1").arg(++round));
            // TakeCurrentEntry works on the entry chosen here, so the lookup has to come first for
            // each name.
            ASSERT_TRUE(archive.GoToEntry(wide(entry.name), false));
            // An empty file name keeps the entry's own path, whose folders are made below the
            // target.
            ASSERT_TRUE(archive.TakeCurrentEntry(wide(folder), std::wstring()));
            EXPECT_EQ(readFile(folder + QLatin1Char('/') + entry.name), entry.bytes);
        }
        const QString all = makeFolder(QStringLiteral("all-%1").arg(++round));
        ASSERT_TRUE(archive.TakeAll(wide(all)));
        // The whole tree is compared before the bytes, so a surplus or temporary file fails the
        // test too.
        EXPECT_EQ(treeOf(all), fixture.tree());
        for (const ZipEntry& entry : fixture.entries())
            EXPECT_EQ(readFile(all + QLatin1Char('/') + entry.name), entry.bytes) << qPrintable(entry.name);
        archive.CloseZipFile();
    }
}

// The lookup wants the stored name exactly: no partial path, no added slash at either end, no "\"
// for "/". Letter case alone can be waived, by the flag.
TEST(ZipInputTest, GoToEntryMatchesTheFullName)
{
    struct Case
    {
        const char* name;
        bool ignoreCase;
        bool found;
    };
    // The last row must stay one that is not found, because the check after the loop needs a
    // failed lookup just before it.
    const Case cases[] = {
        {"CustomData/FamilyParameters.xml", false, true},        {"CustomData/", false, true},
        {"Daten/Gr\u00c3\u00b6\u00c3\u009fe.txt", false, false}, // the UTF-8 bytes read as Latin-1
        {"customdata/familyparameters.xml", false, false},       {"customdata/familyparameters.xml", true, true},
        {"CustomData/FamilyParameters", false, false},           {"FamilyParameters.xml", false, false},
        {"CustomData/FamilyParameters.xml/", false, false},      {"/CustomData/FamilyParameters.xml", false, false},
        {"CustomData\\FamilyParameters.xml", false, false},      {"", false, false},
    };
    ZipInput archive;
    ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("python-deflated.zip"))));
    // The properly decoded name is found, which shows that the Latin-1 row in the table fails for
    // its spelling and not because the entry is absent.
    EXPECT_TRUE(archive.GoToEntry(L"Daten/Gr\u00f6\u00dfe.txt", false));
    for (const Case& c : cases)
        EXPECT_EQ(archive.GoToEntry(QString::fromUtf8(c.name).toStdWString(), c.ignoreCase), c.found) << c.name;
    // A failed lookup leaves no entry current.
    EXPECT_FALSE(archive.TakeCurrentEntry(wide(makeFolder(QStringLiteral("x"))), std::wstring()));
    archive.CloseZipFile();
}

// Code page 932 bytes without the UTF-8 mark come out one character per byte.
TEST(ZipInputTest, UnmarkedNamesAreCodePage437)
{
    // In code page 932 the pairs 95 94 and 95 69 would be one character each, two in all; read as
    // code page 437 the four bytes give four.
    const std::wstring name = L"\u00f2\u00f6\u00f2i.xml"; // bytes 95 94 95 69
    ZipInput archive;
    ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("legacy-name.zip"))));
    ASSERT_TRUE(archive.GoToEntry(name, false));
    const QString folder = makeFolder(QStringLiteral("legacy"));
    ASSERT_TRUE(archive.TakeCurrentEntry(wide(folder), std::wstring()));
    // The file on disk carries the decoded name as well, not the raw bytes.
    EXPECT_EQ(readFile(folder + QLatin1Char('/') + qt(name)), QByteArray("legacy\n"));
}

TEST(ZipInputTest, AFileNameReplacesTheEntryName)
{
    ZipInput archive;
    ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("python-deflated.zip"))));
    ASSERT_TRUE(archive.GoToEntry(L"CustomData/FamilyParameters.xml", false));
    const QString folder = makeFolder(QStringLiteral("renamed"));
    // The given name replaces the entry's whole path, not just its last part: "copy/" is made and
    // no "CustomData/" appears. An entry stays current after it is taken, so the calls below need
    // no new lookup.
    ASSERT_TRUE(archive.TakeCurrentEntry(wide(folder), L"copy/doc.xml"));
    EXPECT_EQ(treeOf(folder), (QStringList{QStringLiteral("copy/"), QStringLiteral("copy/doc.xml")}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/copy/doc.xml")), packageEntries().at(0).bytes);
    // A name from the caller is held to the same rule as one from the archive: neither ".." nor an
    // absolute path is accepted.
    EXPECT_FALSE(archive.TakeCurrentEntry(wide(folder), L"../doc.xml"));
    EXPECT_FALSE(archive.TakeCurrentEntry(wide(folder), L"/tmp/orlabrix-renamed.xml"));
    // From the folder "renamed", "../doc.xml" would have landed directly in the sandbox root.
    EXPECT_FALSE(QFile::exists(sandboxRoot() + QStringLiteral("/doc.xml")));
}

TEST(ZipInputTest, RefusesFoldersThatAreMissingOrEmpty)
{
    ZipInput archive;
    ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("python-deflated.zip"))));
    ASSERT_TRUE(archive.GoToEntry(L"CustomData/FamilyParameters.xml", false));
    // An empty folder must not turn the entry name into an absolute path.
    EXPECT_FALSE(archive.TakeCurrentEntry(std::wstring(), std::wstring()));
    EXPECT_FALSE(archive.TakeAll(std::wstring()));
    // The target folder itself must exist beforehand; only folders from the entry's name are made.
    EXPECT_FALSE(archive.TakeCurrentEntry(wide(sandboxRoot() + QStringLiteral("/missing")), std::wstring()));
    // Where an empty folder joined to "/" and the entry name would have put the file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/CustomData/FamilyParameters.xml")));
}

TEST(ZipInputTest, RefusesWhatIsNotAnArchive)
{
    // A folder whose name ends like an archive's: it has to be refused for what it is, whatever it
    // is called.
    const QString folder = makeFolder(QStringLiteral("a-folder.zip"));
    for (const QString& path : QStringList{dataFile("not-a-zip.zip"), dataFile("empty.zip"), dataFile("truncated.zip"),
                                           folder, sandboxRoot() + QStringLiteral("/missing.zip"), QString()}) {
        ZipInput archive;
        EXPECT_FALSE(archive.OpenZipFile(wide(path))) << qPrintable(path);
        // After a failed open the object behaves as if nothing had been opened. The folder given
        // to TakeAll does exist, so the refusal cannot come from a missing target.
        EXPECT_FALSE(archive.GoToEntry(L"CustomData/FamilyParameters.xml", false));
        EXPECT_FALSE(archive.TakeAll(wide(makeFolder(QStringLiteral("unused")))));
    }
}

// Each hostile entry is refused alone and makes TakeAll refuse before writing
// anything; the ordinary entry beside it still reads.
TEST(ZipInputTest, NothingLandsOutsideTheFolder)
{
    // The entry is the hostile name as stored. Looking it up succeeds; it is the taking that must
    // fail.
    struct Case
    {
        const char* archive;
        const char* entry;
    };
    const Case cases[] = {
        {"parent-entry.zip", "../escaped.txt"},
        {"nested-parent-entry.zip", "CustomData/../../escaped.txt"},
        {"backslash-parent-entry.zip", "CustomData\\..\\..\\escaped.txt"},
        {"absolute-entry.zip", "/tmp/orlabrix-absolute-entry.txt"},
        {"drive-letter-entry.zip", "C:/escaped.txt"},
        {"symlink-family-parameters.zip", "CustomData/FamilyParameters.xml"},
        {"symlink-then-write.zip", "outside"},
    };
    // These are fixed paths outside the sandbox, so a file left by another run would look like an
    // escape. They are checked before the first case and again after the last.
    const QStringList outsideFiles{QStringLiteral("/tmp/orlabrix-absolute-entry.txt"),
                                   QStringLiteral("/tmp/orlabrix-through-link.txt")};
    for (const QString& file : outsideFiles)
        ASSERT_FALSE(QFile::exists(file)) << qPrintable(file) << " is left from elsewhere";

    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        // Two levels of folders above the extraction folder catch one or two "..".
        const QString top = makeFolder(QStringLiteral("case-%1").arg(++round));
        // From inner/extract, "../escaped.txt" would land in inner/, and
        // "CustomData/../../escaped.txt" in inner/ too, since its first ".." only undoes
        // CustomData. Both places lie below top, where the tree comparison sees them.
        const QString folder = makeFolder(QStringLiteral("case-%1/inner/extract").arg(round));
        ZipInput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(dataFile(c.archive))));
        ASSERT_TRUE(archive.GoToEntry(QString::fromUtf8(c.entry).toStdWString(), false));
        EXPECT_FALSE(archive.TakeCurrentEntry(wide(folder), std::wstring()));
        EXPECT_FALSE(archive.TakeAll(wide(folder)));
        // The refusal comes before anything is made: not even a CustomData/ folder may be left.
        // This has to be compared before the ordinary entry is taken below, as that one does
        // write.
        EXPECT_EQ(treeOf(top), (QStringList{QStringLiteral("inner/"), QStringLiteral("inner/extract/")}));
        // Archives without the ordinary entry skip this part. In symlink-family-parameters.zip
        // that very name is the hostile entry, so it is left out by name; qstrcmp gives 0 for
        // equal strings.
        if (archive.GoToEntry(L"CustomData/FamilyParameters.xml", false)
            && qstrcmp(c.archive, "symlink-family-parameters.zip") != 0) {
            EXPECT_TRUE(archive.TakeCurrentEntry(wide(folder), std::wstring()));
            EXPECT_EQ(readFile(folder + QStringLiteral("/CustomData/FamilyParameters.xml")),
                      packageEntries().at(0).bytes);
        }
        archive.CloseZipFile();
    }
    for (const QString& file : outsideFiles)
        EXPECT_FALSE(QFile::exists(file)) << qPrintable(file);
}

TEST(ZipInputTest, NeverWritesThroughALinkInTheFolder)
{
    ORLABRIX_SKIP_ON_WINDOWS(ORLABRIX_NO_LINKS_UNDER_WINE);
    // Writing through the linked folder would add a file here, and writing through the linked file
    // would change victim.xml. The tree and the contents are therefore both compared at the end.
    const QString outside = makeFolder(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/victim.xml"), "original");

    // Two places for the link: here a folder on the way to the file is one, and in linked-file the
    // file itself is.
    const QString linkedFolder = makeFolder(QStringLiteral("linked-folder"));
    ASSERT_TRUE(QFile::link(outside, linkedFolder + QStringLiteral("/CustomData")));
    const QString linkedFile = makeFolder(QStringLiteral("linked-file"));
    ASSERT_TRUE(QDir().mkpath(linkedFile + QStringLiteral("/CustomData")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.xml"),
                            linkedFile + QStringLiteral("/CustomData/FamilyParameters.xml")));

    // However the folder and the entry name are spelled, the link is seen as a link:
    // a path that ends in "/" or "/." would make the check look at its target.
    const QStringList names{QStringLiteral("CustomData/FamilyParameters.xml"),
                            QStringLiteral("./CustomData/FamilyParameters.xml"),
                            QStringLiteral("CustomData//FamilyParameters.xml"),
                            QStringLiteral("CustomData/./FamilyParameters.xml"),
                            QStringLiteral("CustomData/.//./FamilyParameters.xml")};
    // All five names lead to one path once "." and empty parts are dropped;
    // "CustomData/.//./FamilyParameters.xml" becomes "CustomData/FamilyParameters.xml". They are
    // stored as spelled, so each can be looked up by itself.
    QVector<ZipEntry> entries;
    for (const QString& name : names)
        entries.append({name, QByteArray("written")});
    const QString spelled = sandboxRoot() + QStringLiteral("/spelled.zip");
    writeZip(spelled, entries);
    // Two links, five spellings of the folder and five of the name make 50 single takes, and there
    // is one TakeAll for each of the ten folder spellings.
    for (const QString& base : QStringList{linkedFolder, linkedFile}) {
        for (const QString& folder : QStringList{base, base + QLatin1Char('/'), base + QStringLiteral("/."),
                                                 base + QStringLiteral("//"), base + QStringLiteral("/./")}) {
            ZipInput archive;
            ASSERT_TRUE(archive.OpenZipFile(wide(spelled)));
            for (const QString& name : names) {
                ASSERT_TRUE(archive.GoToEntry(wide(name), false));
                EXPECT_FALSE(archive.TakeCurrentEntry(wide(folder), std::wstring()))
                    << qPrintable(folder) << " " << qPrintable(name);
            }
            EXPECT_FALSE(archive.TakeAll(wide(folder))) << qPrintable(folder);
            archive.CloseZipFile();
        }
    }
    EXPECT_EQ(treeOf(outside), QStringList{QStringLiteral("victim.xml")});
    EXPECT_EQ(readFile(outside + QStringLiteral("/victim.xml")), QByteArray("original"));
    // The link must also still be a link: replacing it with an ordinary file would leave the
    // victim alone but is not what a refusal means.
    EXPECT_TRUE(QFileInfo(linkedFile + QStringLiteral("/CustomData/FamilyParameters.xml")).isSymLink());
}

// Damaged or unreadable data: the entry is refused and no file is left, not even
// under a temporary name.
TEST(ZipInputTest, BrokenEntriesLeaveNoFile)
{
    // libzip checks the size of stored entries only; a deflated one is ours to check.
    const char* const archives[] = {"crc-mismatch.zip", "corrupt-deflate.zip", "encrypted-flag.zip",
                                    "unknown-method.zip", "deflated-size-off-by-one.zip"};
    int round = 0;
    for (const char* name : archives) {
        SCOPED_TRACE(name);
        const QString folder = makeFolder(QStringLiteral("broken-%1").arg(++round));
        ZipInput archive;
        // Opening and finding the entry succeed for each of these archives; the damage only comes
        // out when the entry is taken.
        ASSERT_TRUE(archive.OpenZipFile(wide(dataFile(name))));
        ASSERT_TRUE(archive.GoToEntry(L"CustomData/FamilyParameters.xml", false));
        EXPECT_FALSE(archive.TakeCurrentEntry(wide(folder), std::wstring()));
        // Unlike a refused name, broken data is noticed after the entry's folder has been made, so
        // the empty CustomData/ stays.
        EXPECT_EQ(treeOf(folder), QStringList{QStringLiteral("CustomData/")});
        archive.CloseZipFile();
    }
}

// An archive of thousands of small entries is read by one thread and written by
// others: every file comes out whole with its time, and one damaged entry among
// them fails the whole take.
TEST(ZipInputTest, TakeAllOfManySmallEntries)
{
    // Even entries are stored and odd ones deflated. The damage hits entry 1501, a deflated one:
    // its data starts after the 30 fixed bytes of the local header and the 13 of "f01/e1501.txt",
    // and the first byte there has all its bits flipped. Names, times and contents follow from i
    // alone, so the loop below can work them out again; change both together.
    static const char script[] =
        "import struct, sys, zipfile\n"
        "path, damaged = sys.argv[1], int(sys.argv[2])\n"
        "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(3000):\n"
        "        info = zipfile.ZipInfo('f%02d/e%04d.txt' % (i % 30, i), (2020, 1 + i % 12, 1 + i % 28, 10, 20, 30))\n"
        "        info.compress_type = zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED\n"
        "        z.writestr(info, ('entry %d ' % i).encode() * (1 + i % 50))\n"
        "    z.writestr(zipfile.ZipInfo('large.bin', (2020, 1, 1, 0, 0, 0)), bytes(range(256)) * 36000,\n"
        "               zipfile.ZIP_STORED)\n"
        "if damaged:\n"
        "    data = bytearray(open(path, 'rb').read())\n"
        "    info = zipfile.ZipFile(path).infolist()[1501]\n"
        "    at = info.header_offset + 30 + len(info.filename)\n"
        "    data[at] ^= 0xff\n"
        "    open(path, 'wb').write(data)\n";
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        const QString zipPath = makeFolder(damaged ? QStringLiteral("many-src-bad") : QStringLiteral("many-src"))
                                + QStringLiteral("/p.zip");
        QByteArray errors;
        // With -c, Python puts "-c" itself in sys.argv[0], so the path is argument 1 and the
        // damage switch argument 2.
        ASSERT_EQ(runProgram(QStringLiteral("python3"),
                             {QStringLiteral("-c"), QString::fromLatin1(script), zipPath,
                              QString::number(damaged ? 1 : 0)},
                             nullptr, &errors),
                  0)
            << errors.constData();
        const QString folder = makeFolder(damaged ? QStringLiteral("many-bad") : QStringLiteral("many-good"));
        ZipInput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(zipPath)));
        // The result is kept and checked only after closing, because a failed ASSERT leaves the
        // test at once.
        const bool taken = archive.TakeAll(wide(folder));
        archive.CloseZipFile();
        // Only the failure is required here; which of the other files were written by then is left
        // open.
        if (damaged) {
            EXPECT_FALSE(taken);
            continue;
        }
        ASSERT_TRUE(taken);
        for (int i = 0; i < 3000; ++i) {
            // For i = 47 this is f17/e0047.txt, holding "entry 47 " 48 times and dated 2020-12-20
            // 10:20:30.
            const QString file =
                folder
                + QStringLiteral("/f%1/e%2.txt").arg(i % 30, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'));
            ASSERT_EQ(readFile(file), QStringLiteral("entry %1 ").arg(i).toLatin1().repeated(1 + i % 50)) << i;
            const QDateTime modified = QFileInfo(file).lastModified();
            // A zip time is local, without a zone, and counts in steps of two seconds, so the even
            // 30 comes back exactly. Days stop at 28, which every month has.
            ASSERT_EQ(modified, QDateTime(QDate(2020, 1 + i % 12, 1 + i % 28), QTime(10, 20, 30))) << i;
        }
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/large.bin")).size(), 256 * 36000);
    }
}

TEST(ZipInputTest, TheFirstOfTwoEntriesOfOneNameWins)
{
    const QString name = QStringLiteral("CustomData/FamilyParameters.xml");
    const QByteArray first = packageEntries().at(0).bytes;
    ZipInput archive;
    ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("duplicate-names.zip"))));
    const QString one = makeFolder(QStringLiteral("one"));
    ASSERT_TRUE(archive.GoToEntry(wide(name), false));
    ASSERT_TRUE(archive.TakeCurrentEntry(wide(one), std::wstring()));
    EXPECT_EQ(readFile(one + QLatin1Char('/') + name), first);
    const QString all = makeFolder(QStringLiteral("all"));
    // The second entry must neither replace the first one's file nor make the whole take fail.
    ASSERT_TRUE(archive.TakeAll(wide(all)));
    EXPECT_EQ(treeOf(all), (QStringList{QStringLiteral("CustomData/"), name}));
    EXPECT_EQ(readFile(all + QLatin1Char('/') + name), first);
    archive.CloseZipFile();
}

// The limit holds for TakeCurrentEntry alone, at the entry's exact size.
TEST(ZipInputTest, TheEntrySizeLimitBoundsOneTake)
{
    const QString name = QStringLiteral("Thumbnails/legend.bin");
    // The entry has 70000 bytes: a limit one below refuses it, a limit equal to its size lets it
    // through, and 0 means no limit.
    const struct
    {
        std::uint64_t limit;
        bool taken;
    } cases[] = {{69999, false}, {70000, true}, {0, true}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        ZipInput archive;
        // Set before the archive is opened; opening does not reset it.
        archive.SetEntrySizeLimit(c.limit);
        ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("python-deflated.zip"))));
        ASSERT_TRUE(archive.GoToEntry(wide(name), false));
        const QString one = makeFolder(QStringLiteral("one-%1").arg(++round));
        EXPECT_EQ(archive.TakeCurrentEntry(wide(one), std::wstring()), c.taken);
        // The size is refused before Thumbnails/ is made, so the folder stays quite empty.
        EXPECT_EQ(treeOf(one), c.taken ? (QStringList{QStringLiteral("Thumbnails/"), name}) : QStringList());
        const QString all = makeFolder(QStringLiteral("all-%1").arg(round));
        // With the limit at 69999 this must still succeed and bring out the entry that was just
        // refused.
        ASSERT_TRUE(archive.TakeAll(wide(all)));
        EXPECT_EQ(readFile(all + QLatin1Char('/') + name), legendBytes());
        archive.CloseZipFile();
    }
}

TEST(ZipInputTest, ExistingFilesAreReplacedWhole)
{
    const QString folder = makeFolder(QStringLiteral("replace"));
    // Much longer than the entry, so writing over it without cutting it off would leave a tail of
    // "x".
    writeFile(folder + QStringLiteral("/CustomData/FamilyParameters.xml"), QByteArray(5000, 'x'));
    ZipInput archive;
    ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("python-deflated.zip"))));
    ASSERT_TRUE(archive.GoToEntry(L"CustomData/FamilyParameters.xml", false));
    ASSERT_TRUE(archive.TakeCurrentEntry(wide(folder), std::wstring()));
    EXPECT_EQ(readFile(folder + QStringLiteral("/CustomData/FamilyParameters.xml")), packageEntries().at(0).bytes);
}

TEST(ZipInputTest, CallsOutOfOrderFail)
{
    const QString folder = makeFolder(QStringLiteral("order"));
    ZipInput archive;
    EXPECT_FALSE(archive.GoToEntry(L"CustomData/FamilyParameters.xml", false));
    EXPECT_FALSE(archive.TakeCurrentEntry(wide(folder), std::wstring()));
    EXPECT_FALSE(archive.TakeAll(wide(folder)));
    // Closing with nothing open, here and the second time below, must do no harm, and the object
    // can be opened afterwards.
    archive.CloseZipFile();
    ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("python-deflated.zip"))));
    EXPECT_FALSE(archive.TakeCurrentEntry(wide(folder), std::wstring())); // no entry chosen yet
    archive.CloseZipFile();
    archive.CloseZipFile();
    // After closing, lookups fail just as they did before the first opening.
    EXPECT_FALSE(archive.GoToEntry(L"CustomData/FamilyParameters.xml", false));
    EXPECT_TRUE(entryNames(folder).isEmpty());
}

// The destructor releases an archive left open (the sanitizer build also reports
// the memory of one that is not).
TEST(ZipInputTest, DestructorReleasesAnOpenArchive)
{
    // Linux lists each open descriptor of the process here as one entry.
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    if (!descriptors.exists())
        GTEST_SKIP() << "no /proc/self/fd to count open files";
    // Listing the folder opens a descriptor of its own, but it does so in both counts and cancels
    // out.
    const auto openFiles = [&] { return descriptors.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };
    const auto before = openFiles();
    // Each archive goes out of scope without CloseZipFile. Twenty rounds make a leak of one
    // descriptor per archive show up as 20.
    for (int i = 0; i < 20; ++i) {
        ZipInput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(dataFile("python-deflated.zip"))));
    }
    EXPECT_EQ(openFiles(), before);
}

// The archive's file still the same one (same number) but touched after it was opened:
// its modification time set, or its own bytes written over it in place. TakeAll cannot
// tell what it reads from what was opened, and refuses, large archive or small.
TEST(ZipInputTest, TakeAllRefusesAnArchiveChangedSinceItWasOpened)
{
    QVector<ZipEntry> large;
    // Twelve entries of 1 MiB, each filled with one letter from "a" to "l".
    for (int i = 0; i < 12; ++i)
        large.push_back({QStringLiteral("Data/%1.bin").arg(i), QByteArray(1024 * 1024, static_cast<char>('a' + i))});
    const QString largeArchive = sandboxRoot() + QStringLiteral("/large.zip");
    writeZip(largeArchive, large);
    const std::pair<const char*, QString> archives[] = {
        {"small", dataFile("python-deflated.zip")},
        {"large, extracted by several threads", largeArchive},
    };
    const std::pair<const char*, bool> changes[] = {
        {"modification time set", false},
        {"the same bytes written over it", true},
    };
    int round = 0;
    for (const auto& [size, source] : archives) {
        SCOPED_TRACE(size);
        for (const auto& [what, rewrite] : changes) {
            SCOPED_TRACE(what);
            const QString path = sandboxRoot() + QStringLiteral("/changed-%1.zip").arg(++round);
            // The change is made to a copy, as the small archive is a data file that other tests
            // read.
            const QByteArray bytes = readFile(source);
            writeFile(path, bytes);
            ZipInput archive;
            ASSERT_TRUE(archive.OpenZipFile(wide(path)));
            // The time in milliseconds that the file had when it was opened, read before anything
            // touches it.
            const qint64 number = QFileInfo(path).lastModified().toMSecsSinceEpoch();
            QFile file(path);
            // ReadWrite opens the file without emptying it, so the bytes are overwritten in place
            // and it remains the same file.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            if (rewrite) {
                ASSERT_EQ(file.write(bytes), bytes.size());
                // Qt buffers the write. Flushed only on closing, it would come after the time is
                // set below and replace that time with the current one.
                ASSERT_TRUE(file.flush());
            }
            // Done for both changes: 60000 ms back is a whole minute, a difference that even a
            // file system with coarse times records.
            ASSERT_TRUE(
                file.setFileTime(QDateTime::fromMSecsSinceEpoch(number - 60000), QFileDevice::FileModificationTime));
            file.close();
            const QString folder = makeFolder(QStringLiteral("changed-%1").arg(round));
            EXPECT_FALSE(archive.TakeAll(wide(folder)));
            archive.CloseZipFile();
        }
    }
}
