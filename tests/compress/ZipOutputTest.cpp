// ZipOutput, its archives read back by Python's zipfile and Info-ZIP's unzip.
#include "support/TestSupport.h"
#include "support/RequiredProgram.h"
#include "support/ZipListing.h"

#include <orlabrix/ZipInput.h>
#include <orlabrix/Cancellation.h>
#include <orlabrix/ZipOutput.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <functional>
#include <initializer_list>
#include <vector>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// Everything a test makes lies in this folder, so that a listing of it shows leftovers.
QString sandboxPath(const QString& name = QString())
{
    const QString folder = sandboxRoot() + QStringLiteral("/zip");
    QDir().mkpath(folder);
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

QByteArray md5Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

QByteArray text(int size)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += "<parameter name=\"Width\" unit=\"mm\" value=\"120\"/>\n";
    bytes.truncate(size);
    return bytes;
}

// A moment that the zip format can hold exactly (even seconds, local time).
const QDateTime stamp(QDate(2024, 1, 31), QTime(12, 0, 58));

void writeStampedFile(const QString& path, const QByteArray& bytes)
{
    writeFile(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
}

ListedEntry fileEntry(const QByteArray& name, const QByteArray& bytes)
{
    ListedEntry entry;
    entry.name = name;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            entry.utf8Mark = true;
    }
    entry.modified = stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    entry.md5 = md5Hex(bytes);
    entry.size = bytes.size();
    return entry;
}

ListedEntry folderEntry(const QByteArray& name)
{
    ListedEntry entry = fileEntry(name, QByteArray());
    entry.isFolder = true;
    return entry;
}

bool writeArchive(const QString& zipPath, const std::function<void(ZipOutput&)>& puts)
{
    ZipOutput archive;
    EXPECT_TRUE(archive.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate));
    puts(archive);
    archive.CloseZipFile();
    return archive.IsComplete();
}

// An archive whose deflated entries are made at the lowest level, so that an entry
// compressed again (at libzip's default level) shows in its compressed size.
QString fastDeflatedArchive(const QString& zipPath, const QVector<ZipEntry>& entries)
{
    static const char script[] =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for i in range(2, len(sys.argv), 2):\n"
        "        name = sys.argv[i + 1]\n"
        "        method = zipfile.ZIP_STORED if name.endswith('.bin') else zipfile.ZIP_DEFLATED\n"
        "        with open(sys.argv[i], 'rb') as f:\n"
        "            z.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), f.read(), method, 1)\n";
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(script), zipPath};
    for (int i = 0; i < entries.size(); ++i) {
        const QString file = zipPath + QStringLiteral(".entries/%1").arg(i);
        writeFile(file, entries.at(i).bytes);
        arguments << file << entries.at(i).name;
    }
    QByteArray errors;
    EXPECT_EQ(runProgram(QStringLiteral("python3"), arguments, nullptr, &errors), 0) << errors.constData();
    QDir(zipPath + QStringLiteral(".entries")).removeRecursively();
    return zipPath;
}

// The address of the archive that a ZipInput holds, which nothing public tells: a test
// must know whether one opened again took the place of one closed. (An explicit
// instantiation may name a private member.)
template <typename Tag, auto member>
struct PrivateMember
{
    friend auto memberOf(Tag) { return member; }
};
struct HeldArchive
{
    friend auto memberOf(HeldArchive);
};
template struct PrivateMember<HeldArchive, &ZipInput::m_archive>;

const void* heldArchive(const ZipInput& input)
{
    return (input.*memberOf(HeldArchive())).get();
}

// Takes all of source (which holds kept.txt) into folder through input, and starts
// output at zipPath, linked to input, with kept.txt put: its entry is to be copied.
bool startCopyOfKept(const QString& source, const QString& folder, ZipInput& input, ZipOutput& output,
                     const QString& zipPath)
{
    return QDir().mkpath(folder) && input.OpenZipFile(wide(source)) && input.TakeAll(wide(folder))
           && output.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate) && output.CopyUnchangedEntriesFrom(input)
           && output.PutFileEntry(wide(folder + QStringLiteral("/kept.txt")), L"kept.txt");
}

// Takes all of source into folder, lets between touch the files, and writes zipPath
// from the files named, whatever is unchanged copied from source as stored; true
// when the archive is complete.
bool copyThrough(const QString& source, const QString& folder, const QString& zipPath,
                 std::initializer_list<const char*> names, const std::function<void()>& between = {})
{
    ZipInput input;
    if (!input.OpenZipFile(wide(source)) || !input.TakeAll(wide(folder)))
        return false;
    if (between)
        between();
    ZipOutput output;
    if (!output.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate) || !output.CopyUnchangedEntriesFrom(input))
        return false;
    for (const char* name : names) {
        EXPECT_TRUE(
            output.PutFileEntry(wide(folder + QLatin1Char('/') + QLatin1String(name)), wide(QLatin1String(name))));
    }
    output.CloseZipFile();
    input.CloseZipFile();
    return output.IsComplete();
}

} // namespace

TEST(ZipOutputTest, ReadersFindEveryFileAndFolderAsPut)
{
    const QString tree = sandboxPath(QStringLiteral("tree"));
    const QByteArray words = text(200000);
    const QByteArray random = noise(70000, 1);
    writeStampedFile(sandboxPath(QStringLiteral("top.bin")), random);
    writeStampedFile(tree + QStringLiteral("/b.txt"), words);
    writeStampedFile(tree + QStringLiteral("/.hidden"), "h");
    writeStampedFile(tree + QStringLiteral("/Daten/Gr\u00f6\u00dfe.txt"), "g");
    writeStampedFile(tree + QStringLiteral("/deep/.inner/x"), "x");
    writeStampedFile(tree + QStringLiteral("/deep/empty.txt"), QByteArray());
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/deep/void")));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/nothing")));
    for (const char* folder : {"/deep/void", "/nothing"}) {
        ASSERT_EQ(runProgram(QStringLiteral("touch"), {QStringLiteral("-m"), QStringLiteral("-d"),
                                                       stamp.toString(Qt::ISODate), tree + QLatin1String(folder)}),
                  0);
    }

    const QString zipPath = sandboxPath(QStringLiteral("out.zip"));
    ASSERT_TRUE(writeArchive(zipPath, [&](ZipOutput& archive) {
        EXPECT_TRUE(archive.PutFileEntry(wide(sandboxPath(QStringLiteral("top.bin"))), L"top.bin"));
        EXPECT_TRUE(archive.PutDirEntry(wide(tree), L"Tree"));
    }));

    const QVector<ListedEntry> expected{
        fileEntry("top.bin", random),
        fileEntry("Tree/.hidden", "h"),
        fileEntry("Tree/Daten/Gr\xc3\xb6\xc3\x9f"
                  "e.txt",
                  "g"),
        fileEntry("Tree/b.txt", words),
        fileEntry("Tree/deep/.inner/x", "x"),
        fileEntry("Tree/deep/empty.txt", QByteArray()),
        folderEntry("Tree/deep/void/"),
        folderEntry("Tree/nothing/"),
    };
    const QVector<ListedEntry> listed = listZip(zipPath);
    ASSERT_EQ(listed.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected.at(i).name.constData());
        EXPECT_EQ(listed.at(i).name, expected.at(i).name);
        EXPECT_EQ(listed.at(i).utf8Mark, expected.at(i).utf8Mark);
        EXPECT_EQ(listed.at(i).isFolder, expected.at(i).isFolder);
        EXPECT_EQ(listed.at(i).modified, expected.at(i).modified);
        EXPECT_EQ(listed.at(i).md5, expected.at(i).md5);
    }
    EXPECT_EQ(listed.at(3).method, 8); // text is deflated
    EXPECT_TRUE(unzipAccepts(zipPath));
}

TEST(ZipOutputTest, AFolderWithNothingInItIsOneFolderEntry)
{
    const QString folder = sandboxPath(QStringLiteral("bare"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zipPath = sandboxPath(QStringLiteral("out.zip"));
    ASSERT_TRUE(
        writeArchive(zipPath, [&](ZipOutput& archive) { EXPECT_TRUE(archive.PutDirEntry(wide(folder), L"Bare")); }));
    const QVector<ListedEntry> listed = listZip(zipPath);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.at(0).name, QByteArray("Bare/"));
    EXPECT_TRUE(listed.at(0).isFolder);
}

// A folder is empty when nothing lies beneath it, whatever sorts beside it: "-", "."
// and " " come before "/", so "b-c" stands between "b" and "b/x".
TEST(ZipOutputTest, OnlyAFolderWithNothingBeneathItBecomesAFolderEntry)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> files;   // below the put folder; ending in "/": an empty folder
        std::vector<const char*> entries; // the archive's names, in its order
    };
    const Case cases[] = {
        {"a hyphen beside", {"b/x", "b-c/y"}, {"T/b-c/y", "T/b/x"}},
        {"a dot beside", {"a/b/x", "a/b.c/y"}, {"T/a/b.c/y", "T/a/b/x"}},
        {"a blank and an exclamation mark beside", {"b/x", "b c/y", "b!"}, {"T/b c/y", "T/b!", "T/b/x"}},
        {"deeper down", {"b/c/d/x", "b/c-d/y", "b-c/z"}, {"T/b-c/z", "T/b/c-d/y", "T/b/c/d/x"}},
        {"empty beside full", {"b/", "b-c/y"}, {"T/b/", "T/b-c/y"}},
        {"empty inside full", {"b/c/", "b/c-d/y", "b/c.txt"}, {"T/b/c/", "T/b/c-d/y", "T/b/c.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tree = sandboxPath(QStringLiteral("tree"));
        QDir(tree).removeRecursively();
        for (const char* name : c.files) {
            const QString file = QString::fromUtf8(name);
            if (file.endsWith(QLatin1Char('/')))
                ASSERT_TRUE(QDir().mkpath(tree + QLatin1Char('/') + file));
            else
                writeFile(tree + QLatin1Char('/') + file, file.toUtf8());
        }
        const QString zipPath = sandboxPath(QStringLiteral("out.zip"));
        QFile::remove(zipPath);
        ASSERT_TRUE(
            writeArchive(zipPath, [&](ZipOutput& archive) { EXPECT_TRUE(archive.PutDirEntry(wide(tree), L"T")); }));
        QStringList entries;
        for (const char* name : c.entries)
            entries << QString::fromUtf8(name);
        EXPECT_EQ(zipNames(zipPath).join(QStringLiteral(", ")).toStdString(),
                  entries.join(QStringLiteral(", ")).toStdString());
        EXPECT_TRUE(unzipAccepts(zipPath));
    }
}

TEST(ZipOutputTest, AnArchiveWithoutEntriesIsStillAnArchive)
{
    const QString zipPath = sandboxPath(QStringLiteral("empty.zip"));
    ASSERT_TRUE(writeArchive(zipPath, [](ZipOutput&) {}));
    EXPECT_TRUE(listZip(zipPath).isEmpty());
    EXPECT_EQ(QFileInfo(zipPath).size(), 22);
}

// A new archive, with entries or without, is open to its owner alone: it may hold what
// others must not read, and its caller widens it where that is wanted.
TEST(ZipOutputTest, ANewArchiveIsOpenToItsOwnerAlone)
{
#if !defined(Q_OS_UNIX)
    GTEST_SKIP() << "permission bits are Unix's";
#endif
    const QString file = sandboxPath(QStringLiteral("secret.txt"));
    writeFile(file, "secret");
    const QString withEntries = sandboxPath(QStringLiteral("entries.zip"));
    const QString empty = sandboxPath(QStringLiteral("nothing.zip"));
    ASSERT_TRUE(
        writeArchive(withEntries, [&](ZipOutput& zip) { ASSERT_TRUE(zip.PutFileEntry(wide(file), L"secret.txt")); }));
    ASSERT_TRUE(writeArchive(empty, [](ZipOutput&) {}));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& archive : {withEntries, empty}) {
        SCOPED_TRACE(qPrintable(archive));
        EXPECT_EQ(QFile::permissions(archive) & others, QFileDevice::Permissions());
        EXPECT_TRUE(QFile::permissions(archive) & QFileDevice::ReadOwner);
    }
}

// Whatever put fails, the archive is spoilt: the puts after it fail too and closing
// writes nothing.
TEST(ZipOutputTest, AFailedPutLeavesNoArchive)
{
    ORLABRIX_SKIP_ON_WINDOWS(ORLABRIX_NO_LINKS_UNDER_WINE);
    const QString file = sandboxPath(QStringLiteral("file.txt"));
    writeFile(file, "content");
    const QString folder = sandboxPath(QStringLiteral("folder"));
    writeFile(folder + QStringLiteral("/inside.txt"), "inside");
    const QString linked = sandboxPath(QStringLiteral("linked"));
    writeFile(linked + QStringLiteral("/real.txt"), "real");
    ASSERT_TRUE(QFile::link(file, linked + QStringLiteral("/link.txt")));
    const QString fileLink = sandboxPath(QStringLiteral("file-link"));
    ASSERT_TRUE(QFile::link(file, fileLink));
    const QString folderLink = sandboxPath(QStringLiteral("folder-link"));
    ASSERT_TRUE(QFile::link(folder, folderLink));
    const QString missing = sandboxPath(QStringLiteral("missing"));

    struct Case
    {
        const char* what;
        std::function<bool(ZipOutput&)> put;
    };
    const Case cases[] = {
        {"missing file", [&](ZipOutput& a) { return a.PutFileEntry(wide(missing), L"x"); }},
        {"folder as file", [&](ZipOutput& a) { return a.PutFileEntry(wide(folder), L"x"); }},
        {"link as file", [&](ZipOutput& a) { return a.PutFileEntry(wide(fileLink), L"x"); }},
        {"empty name", [&](ZipOutput& a) { return a.PutFileEntry(wide(file), L""); }},
        {"folder name for a file", [&](ZipOutput& a) { return a.PutFileEntry(wide(file), L"x/"); }},
        {"name with a NUL", [&](ZipOutput& a) { return a.PutFileEntry(wide(file), std::wstring(L"a\0b", 3)); }},
        {"same name twice",
         [&](ZipOutput& a) { return a.PutFileEntry(wide(file), L"x") && a.PutFileEntry(wide(file), L"x"); }},
        {"file as folder", [&](ZipOutput& a) { return a.PutDirEntry(wide(file), L"x"); }},
        {"missing folder", [&](ZipOutput& a) { return a.PutDirEntry(wide(missing), L"x"); }},
        {"link as folder", [&](ZipOutput& a) { return a.PutDirEntry(wide(folderLink), L"x"); }},
        {"link inside a folder", [&](ZipOutput& a) { return a.PutDirEntry(wide(linked), L"x"); }},
        {"empty folder name", [&](ZipOutput& a) { return a.PutDirEntry(wide(folder), L""); }},
        {"folder clashing with a file",
         [&](ZipOutput& a) {
             return a.PutFileEntry(wide(file), L"f/inside.txt") && a.PutDirEntry(wide(folder), L"f");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zipPath = sandboxPath(QStringLiteral("spoilt.zip"));
        ZipOutput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate));
        EXPECT_FALSE(c.put(archive));
        EXPECT_FALSE(archive.PutFileEntry(wide(file), L"after.txt"));
        archive.CloseZipFile();
        EXPECT_FALSE(archive.IsComplete());
        EXPECT_FALSE(QFileInfo::exists(zipPath));
        EXPECT_EQ(entryNames(sandboxPath()).filter(QStringLiteral("spoilt")), QStringList());
    }
}

TEST(ZipOutputTest, AFileGoneBeforeTheArchiveIsWrittenLeavesNoArchive)
{
    const QString file = sandboxPath(QStringLiteral("going.txt"));
    writeFile(file, "soon gone");
    const QString zipPath = sandboxPath(QStringLiteral("out.zip"));
    EXPECT_FALSE(writeArchive(zipPath, [&](ZipOutput& archive) {
        EXPECT_TRUE(archive.PutFileEntry(wide(file), L"going.txt"));
        ASSERT_TRUE(QFile::remove(file));
    }));
    EXPECT_EQ(entryNames(sandboxPath()), QStringList());
}

#if defined(ORLABRIX_ZIP_OUTPUT_CHILD)
// The archive's last flush to the disk fails (fsync reports EIO, as a failing disk or
// a full network file system does): the archive is not complete, and nothing is left
// where it was to be, whether libzip wrote it or, having no entries, this library.
TEST(ZipOutputTest, AFailedFlushOfTheArchiveLeavesNoFile)
{
#  if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs a build without AddressSanitizer, which must be the first library loaded";
#  endif
    const QString file = sandboxPath(QStringLiteral("file.txt"));
    writeFile(file, text(100000));
    const QString folder = sandboxPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zipPath = folder + QStringLiteral("/archive.zip");
    const QString log = sandboxPath(QStringLiteral("faults.log"));
    struct Case
    {
        const char* what;
        QStringList puts;
    };
    const Case cases[] = {{"entries", {file, QStringLiteral("file.txt")}}, {"no entries", {}}};
    for (const Case& c : cases) {
        for (const bool fault : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fault ? ", flush fails" : ", flush works"));
            QFile::remove(zipPath);
            QFile::remove(log);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            if (fault) {
                environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORLABRIX_FAULT_SHIM_PATH));
                environment.insert(QStringLiteral("ORLABRIX_FAULT"), QStringLiteral("fsync-file"));
                environment.insert(QStringLiteral("ORLABRIX_FAULT_LOG"), log);
            }
            QByteArray output;
            QByteArray errors;
            ASSERT_EQ(runProgramWithEnvironment(environment, QStringLiteral(ORLABRIX_ZIP_OUTPUT_CHILD),
                                                QStringList{zipPath} + c.puts, &output, &errors),
                      0)
                << errors.constData();
            if (fault) {
                EXPECT_EQ(output.toStdString(), "incomplete\n");
                EXPECT_FALSE(readFile(log).isEmpty()) << "the fault was never made";
                EXPECT_EQ(entryNames(folder).join(QStringLiteral(", ")).toStdString(), "");
            } else {
                EXPECT_EQ(output.toStdString(), "complete\n");
                EXPECT_EQ(zipNames(zipPath), c.puts.isEmpty() ? QStringList() : QStringList{c.puts.at(1)});
            }
        }
    }
}
#endif

#if defined(ORLABRIX_ZIP_OUTPUT_CHILD)
// A folder below the one put that cannot be listed (its mode leaves out read, or read
// and search) fails the put: QDir would list it as empty, and the archive would leave
// out what it holds. Nothing is written. Root lists every folder, so where the test
// runs as root the tree is made and put by the user nobody.
TEST(ZipOutputTest, AFolderInsideThatCannotBeListedFailsThePut)
{
    QStringList asUser; // what runs a program as a user whom modes stop
    QByteArray id;
    ASSERT_EQ(runProgram(QStringLiteral("id"), {QStringLiteral("-u")}, &id), 0);
    if (id.trimmed() == "0") {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            GTEST_SKIP() << "runs as root, and needs setpriv (util-linux) to put the folder as the user nobody";
        asUser = QStringList{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups")};
    }
    const auto run = [&](const QStringList& command, QByteArray* output = nullptr, QByteArray* errors = nullptr) {
        const QStringList line = asUser + command;
        return runProgram(line.first(), line.mid(1), output, errors);
    };
    QByteArray errors;
    if (const int status = run({QStringLiteral(ORLABRIX_ZIP_OUTPUT_CHILD)}, nullptr, &errors); status != 2)
        GTEST_SKIP() << "the user nobody cannot run " << ORLABRIX_ZIP_OUTPUT_CHILD << " (exit " << status
                     << "): " << errors.constData();
    // The user's own folder, which it can reach.
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(sandboxRoot(), open));
    ASSERT_TRUE(QFile::setPermissions(sandboxPath(), open | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    const QString base = sandboxPath(QStringLiteral("users"));
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(QFile::setPermissions(base, QFileDevice::Permissions(0x7777)));
    // The listable case shows that the user can put the tree at all.
    const struct
    {
        const char* mode;
        bool listable;
    } cases[] = {{"0", false}, {"0300", false}, {"0755", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("inner folder of mode ") + c.mode);
        const QString mode = QLatin1String(c.mode);
        const QString top = base + QStringLiteral("/tree-") + mode;
        const QString zipPath = top + QStringLiteral(".zip");
        ASSERT_EQ(run({QStringLiteral("sh"), QStringLiteral("-ec"),
                       QStringLiteral("mkdir -p \"$1/inner/deeper\" && echo outer >\"$1/outer.txt\" && "
                                      "echo secret >\"$1/inner/secret.txt\" && chmod %1 \"$1/inner\"")
                           .arg(mode),
                       QStringLiteral("sh"), top},
                      nullptr, &errors),
                  0)
            << errors.constData();
        QByteArray output;
        EXPECT_EQ(run({QStringLiteral(ORLABRIX_ZIP_OUTPUT_CHILD), zipPath, top, QStringLiteral("Tree/")}, &output,
                      &errors),
                  c.listable ? 0 : 1)
            << errors.constData();
        EXPECT_EQ(output.toStdString(), c.listable ? "complete\n" : "refused: Tree/\nincomplete\n");
        if (c.listable) {
            EXPECT_EQ(zipNames(zipPath),
                      (QStringList{QStringLiteral("Tree/inner/deeper/"), QStringLiteral("Tree/inner/secret.txt"),
                                   QStringLiteral("Tree/outer.txt")}));
        } else {
            EXPECT_FALSE(QFileInfo::exists(zipPath));
        }
        // Open again, so that the sandbox can be removed by whoever runs the test.
        EXPECT_EQ(run({QStringLiteral("chmod"), QStringLiteral("0755"), top + QStringLiteral("/inner")}), 0);
    }
}
#endif

TEST(ZipOutputTest, OpenRefusesAPathThatIsTaken)
{
    const QString file = sandboxPath(QStringLiteral("taken.zip"));
    writeFile(file, "not to be lost");
    const QString folder = sandboxPath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A dangling link only where QFile::link makes one: on Windows it makes a shortcut.
#if !defined(Q_OS_WIN)
    const QString dangling = sandboxPath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(sandboxPath(QStringLiteral("nowhere")), dangling));
#endif
    struct Case
    {
        QString path;
        int mode;
    };
    const Case cases[] =
    { {file, ZipOutput::EnZipCreate},
      {folder, ZipOutput::EnZipCreate},
#if !defined(Q_OS_WIN)
      {dangling, ZipOutput::EnZipCreate},
#endif
      {QString(), ZipOutput::EnZipCreate},
      {sandboxPath(QStringLiteral("free.zip")), 1} };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        ZipOutput archive;
        EXPECT_FALSE(archive.OpenZipFile(wide(c.path), static_cast<ZipOutput::EnZipOpenMode>(c.mode)));
        EXPECT_FALSE(archive.PutFileEntry(wide(file), L"x"));
        archive.CloseZipFile();
        EXPECT_FALSE(archive.IsComplete());
    }
    EXPECT_EQ(readFile(file), QByteArray("not to be lost"));
    EXPECT_FALSE(QFileInfo::exists(sandboxPath(QStringLiteral("free.zip"))));
}

TEST(ZipOutputTest, AnArchiveNotClosedLeavesNoFile)
{
    const QString file = sandboxPath(QStringLiteral("file.txt"));
    writeFile(file, "content");
    const QString zipPath = sandboxPath(QStringLiteral("out.zip"));
    {
        ZipOutput archive;
        ASSERT_TRUE(archive.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate));
        EXPECT_TRUE(archive.PutFileEntry(wide(file), L"file.txt"));
        EXPECT_FALSE(archive.IsComplete());
    }
    EXPECT_EQ(entryNames(sandboxPath()), QStringList{QStringLiteral("file.txt")});
}

TEST(ZipOutputTest, ReopeningStartsAfresh)
{
    const QString file = sandboxPath(QStringLiteral("file.txt"));
    writeFile(file, "content");
    const QString first = sandboxPath(QStringLiteral("first.zip"));
    const QString second = sandboxPath(QStringLiteral("second.zip"));
    ZipOutput archive;
    ASSERT_TRUE(archive.OpenZipFile(wide(first), ZipOutput::EnZipCreate));
    EXPECT_TRUE(archive.PutFileEntry(wide(file), L"first.txt"));
    ASSERT_TRUE(archive.OpenZipFile(wide(second), ZipOutput::EnZipCreate));
    EXPECT_TRUE(archive.PutFileEntry(wide(file), L"second.txt"));
    archive.CloseZipFile();
    EXPECT_TRUE(archive.IsComplete());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(zipNames(second), QStringList{QStringLiteral("second.txt")});
    ASSERT_TRUE(archive.OpenZipFile(wide(first), ZipOutput::EnZipCreate));
    EXPECT_FALSE(archive.IsComplete());
}

// More entries than the plain zip format can count: the ZIP64 end records.
TEST(ZipOutputTest, MoreThan65535Entries)
{
    if (underWine())
        GTEST_SKIP() << "wine takes over 600 s to create the 70,000 files (8 s natively)";
    const QString folder = sandboxPath(QStringLiteral("many"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const int count = 70000;
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/%1").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
    }
    const QString zipPath = sandboxPath(QStringLiteral("many.zip"));
    ASSERT_TRUE(
        writeArchive(zipPath, [&](ZipOutput& archive) { EXPECT_TRUE(archive.PutDirEntry(wide(folder), L"m")); }));
    const QVector<ListedEntry> listed = listZip(zipPath);
    ASSERT_EQ(listed.size(), count);
    EXPECT_EQ(listed.at(count - 1).name, QByteArray("m/69999"));
    EXPECT_EQ(listed.at(count - 1).md5, md5Hex("69999"));
    EXPECT_TRUE(unzipAccepts(zipPath));
}

// Only a file that TakeAll wrote and that nobody touched since has its entry copied
// as stored; one written again with the very same bytes is compressed afresh.
TEST(ZipOutputTest, CopiesTheEntriesOfUntouchedFilesAsStored)
{
    const QByteArray words = text(300000);
    const QByteArray random = noise(100000, 2);
    const QString source =
        fastDeflatedArchive(sandboxPath(QStringLiteral("source.zip")), {{QStringLiteral("kept.txt"), words},
                                                                        {QStringLiteral("rewritten.txt"), words},
                                                                        {QStringLiteral("changed.txt"), words},
                                                                        {QStringLiteral("kept.bin"), random}});
    const QVector<ListedEntry> before = listZip(source);
    ASSERT_EQ(before.size(), 4);
    const QString folder = sandboxPath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zipPath = sandboxPath(QStringLiteral("out.zip"));
    ASSERT_TRUE(copyThrough(source, folder, zipPath, {"kept.txt", "rewritten.txt", "changed.txt", "kept.bin"}, [&] {
        writeFile(folder + QStringLiteral("/rewritten.txt"), words);
        writeFile(folder + QStringLiteral("/changed.txt"), words + "more");
    }));

    const QVector<ListedEntry> after = listZip(zipPath);
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after.at(0).compressedSize, before.at(0).compressedSize);
    EXPECT_EQ(after.at(0).modified, before.at(0).modified);
    EXPECT_EQ(after.at(1).md5, before.at(1).md5);
    EXPECT_LT(after.at(1).compressedSize, before.at(1).compressedSize); // deflated again, harder
    EXPECT_EQ(after.at(2).md5, md5Hex(words + "more"));
    EXPECT_EQ(after.at(3).method, 0);
    EXPECT_EQ(after.at(3).compressedSize, random.size());
    EXPECT_EQ(after.at(3).md5, md5Hex(random));
    EXPECT_TRUE(unzipAccepts(zipPath));
}

// Copies are read while the archive is written: a source closed, opened again or
// changed by then would give other bytes than the ones extracted, so nothing is
// written. That holds for a source linked before the last one as much as for the last.
TEST(ZipOutputTest, ASourceClosedOrChangedBeforeClosingLeavesNoArchive)
{
    enum Change
    {
        Closed,
        Reopened,
        Appended
    };
    struct Case
    {
        const char* name;
        Change change; // to the source, after the puts
        bool relinked; // another source is linked after the copies from the first
    };
    const Case cases[] = {
        {"closed", Closed, false},
        {"reopened", Reopened, false},
        {"changed", Appended, false},
        {"closed-before-another", Closed, true},
        {"reopened-before-another", Reopened, true},
        {"changed-before-another", Appended, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString source = fastDeflatedArchive(sandboxPath(name + QStringLiteral("-source.zip")),
                                                   {{QStringLiteral("kept.txt"), text(50000)}});
        const QString other = fastDeflatedArchive(sandboxPath(name + QStringLiteral("-other.zip")),
                                                  {{QStringLiteral("other.txt"), text(40000)}});
        const QString folder = sandboxPath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        ZipInput input;
        ASSERT_TRUE(input.OpenZipFile(wide(source)));
        ASSERT_TRUE(input.TakeAll(wide(folder)));
        ZipInput otherInput;
        ASSERT_TRUE(otherInput.OpenZipFile(wide(other)));
        ASSERT_TRUE(otherInput.TakeAll(wide(folder)));
        const QString zipPath = folder + QStringLiteral(".zip");
        ZipOutput output;
        ASSERT_TRUE(output.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate));
        ASSERT_TRUE(output.CopyUnchangedEntriesFrom(input));
        EXPECT_TRUE(output.PutFileEntry(wide(folder + QStringLiteral("/kept.txt")), L"kept.txt"));
        if (c.relinked) {
            ASSERT_TRUE(output.CopyUnchangedEntriesFrom(otherInput));
            EXPECT_TRUE(output.PutFileEntry(wide(folder + QStringLiteral("/other.txt")), L"other.txt"));
        }
        if (c.change == Appended) {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("appended");
        } else {
            input.CloseZipFile();
            if (c.change == Reopened) {
                ASSERT_TRUE(input.OpenZipFile(wide(source)));
            }
        }
        output.CloseZipFile();
        EXPECT_FALSE(output.IsComplete());
        EXPECT_FALSE(QFileInfo::exists(zipPath));
    }
}

// A source closed and opened again (the same ZipInput) may get its new archive at the
// address of the one closed; with another source linked after it, only the serial that
// the copies from the first keep tells the two apart, and nothing is written. Where the
// new archive lands is the allocator's choice, so the source is opened again until it
// lands there, in a few rounds of the whole case; an allocator that never gives the
// address back so soon (AddressSanitizer holds freed memory back) cannot show it.
TEST(ZipOutputTest, ASourceReopenedAtItsOldAddressBeforeAnotherIsLinkedLeavesNoArchive)
{
    const QString source =
        fastDeflatedArchive(sandboxPath(QStringLiteral("source.zip")), {{QStringLiteral("kept.txt"), text(50000)}});
    const QString other =
        fastDeflatedArchive(sandboxPath(QStringLiteral("other.zip")), {{QStringLiteral("other.txt"), text(40000)}});
    const QString otherFolder = sandboxPath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    ZipInput otherInput;
    ASSERT_TRUE(otherInput.OpenZipFile(wide(other)));
    ASSERT_TRUE(otherInput.TakeAll(wide(otherFolder)));
    bool shown = false;
    for (int round = 0; round < 20 && !shown; ++round) {
        const QString folder = sandboxPath(QStringLiteral("round-%1").arg(round));
        ZipInput input;
        const QString zipPath = folder + QStringLiteral(".zip");
        ZipOutput output;
        ASSERT_TRUE(startCopyOfKept(source, folder, input, output, zipPath));
        const void* linked = heldArchive(input);
        for (int again = 0; again < 50; ++again) {
            input.CloseZipFile();
            ASSERT_TRUE(input.OpenZipFile(wide(source)));
            if (heldArchive(input) == linked)
                break;
        }
        if (heldArchive(input) != linked)
            continue; // the archive is discarded with output
        shown = true;
        SCOPED_TRACE(round);
        ASSERT_TRUE(output.CopyUnchangedEntriesFrom(otherInput));
        EXPECT_TRUE(output.PutFileEntry(wide(otherFolder + QStringLiteral("/other.txt")), L"other.txt"));
        output.CloseZipFile();
        EXPECT_FALSE(output.IsComplete());
        EXPECT_FALSE(QFileInfo::exists(zipPath));
    }
    if (!shown)
        GTEST_SKIP() << "the allocator never put an archive opened again where the closed one was";
}

// A source changed while the archive is written, after the look before writing found it
// as linked, is caught by the look after: the archive is removed. The change is made
// from the progress observer at the first report of the writing and leaves the bytes
// that the copies read where they were (bytes appended behind them, or the same bytes
// written over them and the time set back), so the writing itself goes through.
TEST(ZipOutputTest, ASourceChangedWhileTheArchiveIsWrittenLeavesNoArchive)
{
    enum Change
    {
        Appended,
        Rewritten
    };
    struct Observer
    {
        QString source;
        Change change;
        int changes = 0;
    };
    for (const Change change : {Appended, Rewritten}) {
        const QString name = change == Appended ? QStringLiteral("appended") : QStringLiteral("rewritten");
        SCOPED_TRACE(qPrintable(name));
        const QString source = fastDeflatedArchive(sandboxPath(name + QStringLiteral("-source.zip")),
                                                   {{QStringLiteral("kept.txt"), text(50000)}});
        const QString folder = sandboxPath(name);
        ZipInput input;
        const QString zipPath = folder + QStringLiteral(".zip");
        ZipOutput output;
        ASSERT_TRUE(startCopyOfKept(source, folder, input, output, zipPath));
        Observer observer{source, change};
        Cancellation::SetProgressObserver(
            [](void* context, int step, double) {
                Observer& seen = *static_cast<Observer*>(context);
                if (step != 1 || seen.changes > 0)
                    return;
                ++seen.changes;
                QFile file(seen.source);
                if (seen.change == Appended) {
                    EXPECT_TRUE(file.open(QIODevice::Append) && file.write("appended") == 8);
                } else {
                    const QByteArray bytes = readFile(seen.source);
                    const QDateTime modified = QFileInfo(seen.source).lastModified();
                    EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size());
                    EXPECT_TRUE(file.setFileTime(modified.addSecs(-3600), QFileDevice::FileModificationTime));
                }
            },
            &observer);
        output.CloseZipFile();
        Cancellation::SetProgressObserver(nullptr, nullptr);
        EXPECT_EQ(observer.changes, 1) << "the writing reported no progress";
        EXPECT_FALSE(output.IsComplete());
        EXPECT_FALSE(QFileInfo::exists(zipPath));
    }
}

// What a copied entry's headers say of its bytes (the text flag, the compression
// flags, the CRC) is the source's, whether it is stored or deflated.
TEST(ZipOutputTest, CopiedEntriesKeepTheirFlags)
{
    static const char make[] =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for name, method, flags, text in [('s.txt', 0, 0, 1), ('d.txt', 8, 4, 1), ('f.bin', 8, 2, 0),\n"
        "                                      ('n.bin', 0, 0, 0)]:\n"
        "        i = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))\n"
        "        i.compress_type = method\n"
        "        i.flag_bits |= flags\n"
        "        i.internal_attr = text\n"
        "        z.writestr(i, (name * 5000).encode())\n";
    static const char show[] =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for i in z.infolist():\n"
        "    z.read(i)\n"
        "    print(i.filename, i.compress_type, i.flag_bits & 6, i.internal_attr & 1, '%08x' % i.CRC)\n";
    const QString source = sandboxPath(QStringLiteral("flags.zip"));
    QByteArray errors;
    ASSERT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(make), source}, nullptr,
                         &errors),
              0)
        << errors.constData();
    const QString folder = sandboxPath(QStringLiteral("flags"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zipPath = sandboxPath(QStringLiteral("flags-copy.zip"));
    ASSERT_TRUE(copyThrough(source, folder, zipPath, {"s.txt", "d.txt", "f.bin", "n.bin"}));

    QByteArray original;
    QByteArray copied;
    ASSERT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(show), source},
                         &original, &errors),
              0)
        << errors.constData();
    ASSERT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(show), zipPath}, &copied,
                         &errors),
              0)
        << errors.constData();
    EXPECT_EQ(original.count('\n'), 4);
    EXPECT_EQ(copied, original);
    EXPECT_TRUE(unzipAccepts(zipPath));
}

TEST(ZipOutputTest, CopyingNeedsBothArchivesOpen)
{
    ZipInput closed;
    ZipOutput output;
    EXPECT_FALSE(output.CopyUnchangedEntriesFrom(closed));
    ASSERT_TRUE(output.OpenZipFile(wide(sandboxPath(QStringLiteral("out.zip"))), ZipOutput::EnZipCreate));
    EXPECT_FALSE(output.CopyUnchangedEntriesFrom(closed));
}
