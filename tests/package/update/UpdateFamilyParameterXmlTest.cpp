// KraZipUtils::UpdateFamilyParameterXml, its results read back by Python's zipfile
// and Info-ZIP's unzip.
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"
#include "support/ZipListing.h"

#include <orlabrix/KraZipUtils.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QFileInfo>

#include <algorithm>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

const QByteArray newDocument = "<?xml version=\"1.0\"?>\n<family><category GUID=\"{new}\"/></family>\n";
const QString pythonDate = QStringLiteral("2024-01-01 00:00:00"); // what writeZip stamps

QByteArray md5Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// A new document in a folder of its own, away from the packages.
QString documentFile(const QByteArray& bytes = newDocument)
{
    const QString path = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(path, bytes);
    return path;
}

bool update(const QString& package, const QString& document)
{
    return KraZipUtils::UpdateFamilyParameterXml(wide(package), wide(document));
}

struct Listed
{
    QByteArray name;
    bool isFolder;
    QString modified;
    QByteArray md5;
};

std::vector<Listed> simplified(const QVector<ListedEntry>& entries)
{
    std::vector<Listed> result;
    for (const ListedEntry& e : entries)
        result.push_back({e.name, e.isFolder, e.modified, e.md5});
    return result;
}

void expectListing(const QString& zipPath, const std::vector<Listed>& expected)
{
    const std::vector<Listed> listed = simplified(listZip(zipPath));
    ASSERT_EQ(listed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.constData());
        EXPECT_EQ(listed[i].name, expected[i].name);
        EXPECT_EQ(listed[i].isFolder, expected[i].isFolder);
        if (!expected[i].modified.isEmpty()) {
            EXPECT_EQ(listed[i].modified, expected[i].modified);
        }
        EXPECT_EQ(listed[i].md5, expected[i].md5);
    }
}

Listed carried(const char* name, const QByteArray& bytes)
{
    return {name, false, pythonDate, md5Hex(bytes)};
}

Listed carriedFolder(const char* name)
{
    return {name, true, pythonDate, md5Hex(QByteArray())};
}

Listed document()
{
    return {familyParametersEntry.toUtf8(), false, QString(), md5Hex(newDocument)};
}

} // namespace

// An upper-case name sorts before every lower-case one. Windows' names ignore case,
// where a.txt and A.txt would be one file.
#if defined(Q_OS_WIN)
const char upperName[] = "C.txt";
#else
const char upperName[] = "A.txt";
#endif

// Files first, then folders, each in ordinal order of their names; hidden entries,
// folder entries, empty folders, times and contents carried over.
TEST_F(PackageTest, UpdateReplacesTheDocumentAndCarriesEverythingElseOver)
{
    const QString path = package({
        {QStringLiteral("b.txt"), "b"},
        {QStringLiteral("Zeta/z.txt"), "z"},
        {QStringLiteral("CustomData/"), QByteArray()},
        {familyParametersEntry, "<family><category GUID=\"{old}\"/></family>"},
        {editorVersionEntry, "<Version/>"},
        {QStringLiteral("a.txt"), "a"},
        {QLatin1String(upperName), "A"},
        {QStringLiteral(".hidden"), "hidden"},
        {QStringLiteral("Deep/.inner/.secret"), "deep"},
        {QStringLiteral("Empty/"), QByteArray()},
        {QStringLiteral("Daten/Gr\u00f6\u00dfe.txt"), "g"},
        // U+FF21 sorts after U+1F600 by UTF-16 code units (a surrogate pair, D83D DE00),
        // before it by code points.
        {QString::fromUtf8("\xef\xbc\xa1.txt"), "fullwidth"},
        {QString::fromUtf8("\xf0\x9f\x98\x80.txt"), "smile"},
    });
    const QStringList around = entryNames(folderOf(path));
    const QString newXml = documentFile();

    ASSERT_TRUE(update(path, newXml));

    expectListing(path, {
                            carried(".hidden", "hidden"),
                            carried(upperName, "A"),
                            carried("a.txt", "a"),
                            carried("b.txt", "b"),
                            carried("\xf0\x9f\x98\x80.txt", "smile"),
                            carried("\xef\xbc\xa1.txt", "fullwidth"),
                            carriedFolder("CustomData/"),
                            document(),
                            carried("CustomData/component_editor_version.xml", "<Version/>"),
                            carried("Daten/Gr\xc3\xb6\xc3\x9f"
                                    "e.txt",
                                    "g"),
                            carried("Deep/.inner/.secret", "deep"),
                            carriedFolder("Empty/"),
                            carried("Zeta/z.txt", "z"),
                        });
    EXPECT_TRUE(unzipAccepts(path));
    EXPECT_EQ(readFile(newXml), newDocument);
    EXPECT_EQ(entryNames(folderOf(path)), around);
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(path)), newDocument.toStdString());
}

// Names that Windows' file systems would change or refuse (a separator of their own,
// a trailing dot, a device name, a character they forbid, a component too long, two
// names that differ in case only) are carried byte for byte on every platform:
// nothing is extracted.
TEST_F(PackageTest, UpdateCarriesNamesThatWindowsCannotHold)
{
    const QVector<ZipEntry> entries = {
        {familyParametersEntry, "<family/>"},
        {QStringLiteral("Model\\evil.obj"), "backslash"},
        {QStringLiteral("note.txt."), "trailing dot"},
        {QStringLiteral("Documents/x.txt"), "x"},
        {QStringLiteral("documents/y.txt"), "y"},
        {QStringLiteral("CON"), "device"},
        {QStringLiteral("nul.xml"), "device with an extension"},
        {QStringLiteral("Model/aux.obj"), "device in a folder"},
        {QStringLiteral("a<b"), "less than"},
        {QStringLiteral("a|b"), "bar"},
        {QString(300, QLatin1Char('n')), "long"},
        {QStringLiteral("a.txt"), "lower"},
        {QStringLiteral("A.txt"), "upper"},
    };
    const QString path = package(entries);
    QVector<ListedEntry> before = listZip(path);
    ASSERT_EQ(before.size(), entries.size());
    ASSERT_TRUE(update(path, documentFile()));
    QMap<QByteArray, QByteArray> expected;
    for (const ListedEntry& entry : before)
        expected.insert(entry.name, entry.md5);
    expected.insert(familyParametersEntry.toUtf8(), md5Hex(newDocument));
    QMap<QByteArray, QByteArray> after;
    for (const ListedEntry& entry : listZip(path))
        after.insert(entry.name, entry.md5);
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(unzipAccepts(path));
}

// Names that spell their path otherwise ("./a", "a//b") are carried as they are
// stored, in the place of the path they spell.
TEST_F(PackageTest, UpdateCarriesNamesSpeltOtherwiseThanTheirPath)
{
    const QString path = package({{QStringLiteral("./Model/x.obj"), "x"},
                                  {familyParametersEntry, "<family/>"},
                                  {QStringLiteral("Model//y.obj"), "y"},
                                  {QStringLiteral("a.txt"), "a"}});
    ASSERT_TRUE(update(path, documentFile()));
    expectListing(path,
                  {carried("a.txt", "a"), document(), carried("./Model/x.obj", "x"), carried("Model//y.obj", "y")});
}

#if defined(Q_OS_WIN)
// Two entries that Windows takes for one file are both carried over as stored: nothing
// is extracted.
TEST_F(PackageTest, UpdateCarriesNamesThatDifferOnlyInCase)
{
    const QString path = package(
        {{familyParametersEntry, "<family/>"}, {QStringLiteral("a.txt"), "lower"}, {QStringLiteral("A.txt"), "upper"}});
    const QStringList around = entryNames(folderOf(path));
    ASSERT_TRUE(update(path, documentFile()));
    expectListing(path, {carried("A.txt", "upper"), carried("a.txt", "lower"), document()});
    EXPECT_EQ(entryNames(folderOf(path)), around);
}
#endif

TEST_F(PackageTest, UpdateGivesAPackageWithoutCustomDataTheFolder)
{
    const QString path = package({{QStringLiteral("Model/bracket.obj"), "v 0 0 0\n"}});
    ASSERT_TRUE(update(path, documentFile()));
    // The new entry comes last: libzip adds entries only behind those it copies.
    expectListing(path, {carried("Model/bracket.obj", "v 0 0 0\n"), document()});
}

// The names of legacy tools stay as stored: code page 932 and GBK bytes, which are
// not UTF-8, without the UTF-8 mark, and UTF-8 bytes stored without the mark too.
TEST_F(PackageTest, UpdateKeepsLegacyNamesByteForByte)
{
    struct Case
    {
        const char* fixture;
        QByteArray name;
        bool marked;
    };
    const Case cases[] = {
        {"legacy-name.zip", "\x95\x94\x95i.xml", false},
        {"gbk-name.zip", "Docs/\xcb\xb5\xc3\xf7.txt", false},
        {"unmarked-utf8-name.zip",
         "Gr\xc3\xb6\xc3\x9f"
         "e.txt",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path = sandboxRoot() + QStringLiteral("/legacy/") + QLatin1String(c.fixture);
        writeFile(path, readFile(dataFile(c.fixture)));
        QVector<ListedEntry> before = listZip(path);
        ASSERT_EQ(before.size(), 2);
        ASSERT_EQ(before.at(1).name, c.name);

        ASSERT_TRUE(update(path, documentFile()));

        const QVector<ListedEntry> after = listZip(path);
        ASSERT_EQ(after.size(), 2);
        ListedEntry expected = before.at(1);
        expected.utf8Mark = c.marked;
        // A top-level file comes before the folder that holds the document.
        const ListedEntry& legacy = c.name.contains('/') ? after.at(1) : after.at(0);
        EXPECT_TRUE(legacy == expected) << legacy.name.toHex().constData();
        EXPECT_TRUE(unzipAccepts(path));
    }
}

// A bare file name lies in the current directory, where the work folder goes too.
TEST_F(PackageTest, UpdateTakesAPackageByItsBareName)
{
    const QString path = workFolder() + QStringLiteral("/bare.zip");
    writeZip(path, {{familyParametersEntry, "<old/>"}, {QStringLiteral("x.txt"), "x"}});
    ASSERT_EQ(QDir::currentPath(), QFileInfo(workFolder()).canonicalFilePath());
    const QStringList around = entryNames(workFolder());
    ASSERT_TRUE(KraZipUtils::UpdateFamilyParameterXml(L"bare.zip", wide(documentFile())));
    expectListing(path, {carried("x.txt", "x"), document()});
    EXPECT_EQ(entryNames(workFolder()), around);
}

// A link stays a link; the file it names is replaced and keeps its permission bits.
TEST_F(PackageTest, UpdateThroughALinkReplacesTheFileItNames)
{
    ORLABRIX_SKIP_ON_WINDOWS(ORLABRIX_NO_LINKS_UNDER_WINE);
    const QString real = sandboxRoot() + QStringLiteral("/real/package.zip");
    writeFile(real);
    ASSERT_TRUE(QFile::remove(real));
    writeZip(real, {{familyParametersEntry, "<old/>"}});
    const QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(real, permissions));
    const QString link = sandboxRoot() + QStringLiteral("/links/package.zip");
    ASSERT_TRUE(QDir().mkpath(folderOf(link)));
    ASSERT_TRUE(QFile::link(QStringLiteral("../real/package.zip"), link));
    const QStringList aroundReal = entryNames(folderOf(real));
    const QStringList aroundLink = entryNames(folderOf(link));

    ASSERT_TRUE(update(link, documentFile()));

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(link), QFileInfo(real).canonicalFilePath());
    expectListing(real, {document()});
    EXPECT_EQ(QFile::permissions(real) & 0x7077, permissions & 0x7077);
    EXPECT_EQ(entryNames(folderOf(real)), aroundReal);
    EXPECT_EQ(entryNames(folderOf(link)), aroundLink);
}

// Every refusal leaves the package byte for byte, and nothing beside it.
TEST_F(PackageTest, UpdateThatFailsLeavesThePackageAsItWas)
{
    const QString good = package({{familyParametersEntry, "<old/>"}, {QStringLiteral("x.txt"), "x"}});
    const QString folderPackage = sandboxRoot() + QStringLiteral("/packages/folder.zip");
    ASSERT_TRUE(QDir().mkpath(folderPackage));
    const auto copyOf = [](const char* fixture) {
        const QString path = sandboxRoot() + QStringLiteral("/packages/") + QLatin1String(fixture);
        writeFile(path, readFile(dataFile(fixture)));
        return path;
    };
    const QString duplicate = package({{familyParametersEntry, "<one/>"}, {familyParametersEntry, "<two/>"}});
    // The document sits where the package needs a folder.
    const QString clash = package({{QStringLiteral("CustomData"), "a file"}});
    const QString xml = documentFile();
    const QString xmlFolder = sandboxRoot() + QStringLiteral("/documents/folder.xml");
    ASSERT_TRUE(QDir().mkpath(xmlFolder));
    const QString missing = sandboxRoot() + QStringLiteral("/packages/missing.zip");

    struct Case
    {
        const char* what;
        QString package;
        QString document;
    };
    const Case cases[] = {
        {"empty package path", QString(), xml},
        {"empty document path", good, QString()},
        {"no package", missing, xml},
        {"no document", good, sandboxRoot() + QStringLiteral("/documents/missing.xml")},
        {"document is a folder", good, xmlFolder},
        {"package is a folder", folderPackage, xml},
        {"not a zip", copyOf("not-a-zip.zip"), xml},
        {"empty file", copyOf("empty.zip"), xml},
        {"truncated", copyOf("truncated.zip"), xml},
        {"broken entry", copyOf("crc-mismatch.zip"), xml},
        {"entry climbing out", copyOf("parent-entry.zip"), xml},
        {"entry stored as a link", copyOf("symlink-then-write.zip"), xml},
        {"two entries of one name", duplicate, xml},
        {"CustomData is a file", clash, xml},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = folderOf(c.package.isEmpty() ? good : c.package);
        const QStringList around = entryNames(folder);
        const QByteArray bytes = QFileInfo(c.package).isFile() ? readFile(c.package) : QByteArray();
        EXPECT_FALSE(update(c.package, c.document));
        if (QFileInfo(c.package).isFile()) {
            EXPECT_EQ(readFile(c.package), bytes);
        }
        EXPECT_EQ(entryNames(folder), around);
    }
    EXPECT_EQ(readFile(xml), newDocument);
}

// Big enough to be unpacked on several cores: the result is the same.
TEST_F(PackageTest, UpdateOfALargePackageCarriesEveryEntryOver)
{
    QVector<ZipEntry> entries;
    for (int i = 0; i < 48; ++i) {
        QByteArray bytes(300000, '\0');
        for (int j = 0; j < bytes.size(); ++j)
            bytes[j] = static_cast<char>(i % 2 ? (j * 31 + j / 251 + i) % 256 : 'a' + (j / 7 + i) % 26);
        entries.push_back({QStringLiteral("Data/%1/entry-%2.bin").arg(i % 5).arg(i), bytes});
    }
    entries.push_back({QStringLiteral("Data/empty/"), QByteArray()});
    entries.push_back({familyParametersEntry, "<old/>"});
    const QString path = package(entries);
    QVector<ListedEntry> expected = listZip(path);
    ASSERT_EQ(expected.size(), entries.size());

    ASSERT_TRUE(update(path, documentFile()));

    QVector<ListedEntry> listed = listZip(path);
    ASSERT_EQ(listed.size(), expected.size());
    const auto byName = [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; };
    std::sort(expected.begin(), expected.end(), byName);
    std::sort(listed.begin(), listed.end(), byName);
    for (int i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed.at(i).name.constData());
        if (listed.at(i).name == familyParametersEntry.toUtf8()) {
            EXPECT_EQ(listed.at(i).md5, md5Hex(newDocument));
        } else {
            EXPECT_TRUE(listed.at(i) == expected.at(i));
            if (!listed.at(i).isFolder) {
                EXPECT_EQ(listed.at(i).compressedSize, expected.at(i).compressedSize);
            }
        }
    }
    EXPECT_TRUE(unzipAccepts(path));
}

// Odd spellings of the package's path name the same file: it is replaced, nothing is
// left beside it; the package as its own document is copied as it was read.
TEST_F(PackageTest, UpdateTakesOddSpellingsOfThePackagePath)
{
    const QString path = package({{familyParametersEntry, "<old/>"}, {QStringLiteral("x.txt"), "x"}});
    const QString folder = folderOf(path);
    const QString name = QFileInfo(path).fileName();
    const QString parent = QFileInfo(folder).fileName();
    const QString spellings[] = {
        folder + QStringLiteral("//") + name,
        folder + QStringLiteral("/./") + name,
        folder + QStringLiteral("/../") + parent + QLatin1Char('/') + name,
    };
    const QStringList around = entryNames(folder);
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(qPrintable(spelling));
        ASSERT_TRUE(update(spelling, documentFile()));
        expectListing(path, {carried("x.txt", "x"), document()});
        EXPECT_EQ(entryNames(folder), around);
    }
    const QByteArray before = readFile(path);
    ASSERT_TRUE(update(path, path));
    expectListing(path, {carried("x.txt", "x"), {familyParametersEntry.toUtf8(), false, QString(), md5Hex(before)}});
    EXPECT_EQ(entryNames(folder), around);
}
