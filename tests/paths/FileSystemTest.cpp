#include <orlabrix/PathUtils.h>

#include "support/RemovalBlock.h"
#include "support/RequiredProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using orlabrix::PathUtils;
using namespace orlabrix::test;

namespace {

// A small tree under the working directory:
//   tree/a.txt  tree/b.bin  tree/.hidden-not-here  tree/sub/c.txt  tree/sub/deeper/d.txt  tree/empty/
QString makeTree(const QString& root)
{
    writeFile(root + QStringLiteral("/a.txt"), "a");
    writeFile(root + QStringLiteral("/b.bin"), QByteArray(4096, '\0'));
    writeFile(root + QStringLiteral("/sub/c.txt"), "c");
    writeFile(root + QStringLiteral("/sub/deeper/d.txt"), "d");
    QDir().mkpath(root + QStringLiteral("/empty"));
    return root;
}

QString path(const char* relative)
{
    return workFolder() + QLatin1Char('/') + QLatin1String(relative);
}

// Everything below folder, hidden entries included, for before/after comparisons.
QStringList snapshot(const QString& folder)
{
    QStringList all;
    for (const QString& name : entryNames(folder)) {
        all << name;
        const QString child = folder + QLatin1Char('/') + name;
        if (QFileInfo(child).isDir() && !QFileInfo(child).isSymLink()) {
            for (const QString& below : snapshot(child))
                all << name + QLatin1Char('/') + below;
        }
    }
    return all;
}

// Entries named by raw bytes, which need not be UTF-8 and so cannot pass through a
// QString. Python makes and lists them.
int runByteScript(const QStringList& arguments, QByteArray* output = nullptr)
{
    static const char script[] =
        "import os, shutil, sys\n"
        "root = os.fsencode(sys.argv[2])\n"
        "if sys.argv[1] == 'make':\n"
        "    for h in sys.argv[3:]:\n"
        "        p, _, target = os.path.join(root, bytes.fromhex(h)).partition(b' -> ')\n"
        "        if target:\n"
        "            os.symlink(target, p)\n"
        "        elif p.endswith(b'/'):\n"
        "            os.makedirs(p, exist_ok=True)\n"
        "        else:\n"
        "            os.makedirs(os.path.dirname(p), exist_ok=True)\n"
        "            open(p, 'wb').close()\n"
        "elif sys.argv[1] == 'tree':\n"
        "    for d, dirs, files in os.walk(root):\n"
        "        for n in dirs + files:\n"
        "            print(os.path.relpath(os.path.join(d, n), root).hex())\n"
        "elif sys.argv[1] == 'remove':\n"
        "    shutil.rmtree(root, ignore_errors=True)\n"
        "else:\n"
        "    for n in os.listdir(root):\n"
        "        print(n.hex())\n";
    QByteArray errors;
    const int code =
        runProgram(QStringLiteral("python3"),
                   QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + arguments, output, &errors);
    EXPECT_EQ(code, 0) << errors.constData();
    return code;
}

QByteArrayList hexLines(const QByteArray& output)
{
    QByteArrayList lines;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty())
            lines << QByteArray::fromHex(line);
    }
    return lines;
}

// Makes root/path for each path; a path ending in "/" is a folder, "path -> target"
// a link.
void makeByteTree(const QString& root, const QByteArrayList& paths)
{
    QStringList arguments{QStringLiteral("make"), root};
    for (const QByteArray& path : paths)
        arguments << QString::fromLatin1(path.toHex());
    runByteScript(arguments);
}

// Every path below root, as bytes, sorted; empty when root is gone.
QByteArrayList byteTree(const QString& root)
{
    QByteArray output;
    runByteScript({QStringLiteral("tree"), root}, &output);
    QByteArrayList paths = hexLines(output);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The names in root in the order the file system lists them.
QStringList directoryOrder(const QString& root)
{
    QByteArray output;
    runByteScript({QStringLiteral("order"), root}, &output);
    QStringList names;
    for (const QByteArray& name : hexLines(output))
        names << QFile::decodeName(name);
    return names;
}

} // namespace

TEST(FileSystem, EmptyPathTouchesNothing)
{
    makeTree(path("tree"));
    const QStringList before = snapshot(workFolder());
    EXPECT_FALSE(PathUtils::Exists(L""));
    EXPECT_FALSE(PathUtils::EnsureFolderExists(L""));
    EXPECT_TRUE(PathUtils::DeleteFile(L""));
    EXPECT_TRUE(PathUtils::DeleteFolder(L""));
    EXPECT_TRUE(PathUtils::ClearFolder(L""));
    EXPECT_EQ(snapshot(workFolder()), before);
}

// Each operation on each kind of thing at the path: what it returns and what is left.
struct KindCase
{
    const char* name;
    bool (*operation)(const std::wstring&);
    const char* target; // "missing", "file" or "folder"
    bool result;
    const char* leftBehind; // "nothing", "file" or "folder with content"
};

void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << c.name;
}

class OperationOnKind : public ::testing::TestWithParam<KindCase>
{};

TEST_P(OperationOnKind, ResultAndWhatStays)
{
    const KindCase& c = GetParam();
    const QString target = path("target");
    const QString kind = QLatin1String(c.target);
    if (kind == QLatin1String("file"))
        writeFile(target, "content");
    else if (kind == QLatin1String("folder"))
        makeTree(target);

    EXPECT_EQ(c.operation(wide(target)), c.result);

    const QFileInfo after(target);
    const QString left = QLatin1String(c.leftBehind);
    if (left == QLatin1String("nothing")) {
        EXPECT_FALSE(after.exists());
    } else if (left == QLatin1String("file")) {
        EXPECT_TRUE(after.isFile());
        EXPECT_EQ(readFile(target), QByteArray("content"));
    } else if (left == QLatin1String("empty folder")) {
        EXPECT_TRUE(after.isDir());
        EXPECT_TRUE(entryNames(target).isEmpty());
    } else {
        EXPECT_TRUE(after.isDir());
        EXPECT_EQ(readFile(target + QStringLiteral("/sub/deeper/d.txt")), QByteArray("d"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    FileSystem, OperationOnKind,
    ::testing::Values(KindCase{"ExistsMissing", &PathUtils::Exists, "missing", false, "nothing"},
                      KindCase{"ExistsFile", &PathUtils::Exists, "file", true, "file"},
                      KindCase{"ExistsFolder", &PathUtils::Exists, "folder", true, "folder with content"},
                      KindCase{"EnsureOnFile", &PathUtils::EnsureFolderExists, "file", true, "file"},
                      KindCase{"EnsureOnFolder", &PathUtils::EnsureFolderExists, "folder", true, "folder with content"},
                      KindCase{"DeleteFileMissing", &PathUtils::DeleteFile, "missing", true, "nothing"},
                      KindCase{"DeleteFileFile", &PathUtils::DeleteFile, "file", true, "nothing"},
                      KindCase{"DeleteFileFolder", &PathUtils::DeleteFile, "folder", true, "folder with content"},
                      KindCase{"DeleteFolderMissing", &PathUtils::DeleteFolder, "missing", true, "nothing"},
                      KindCase{"DeleteFolderFile", &PathUtils::DeleteFolder, "file", true, "file"},
                      KindCase{"DeleteFolderFolder", &PathUtils::DeleteFolder, "folder", true, "nothing"},
                      KindCase{"ClearFolderMissing", &PathUtils::ClearFolder, "missing", true, "nothing"},
                      KindCase{"ClearFolderFile", &PathUtils::ClearFolder, "file", true, "file"},
                      KindCase{"ClearFolderFolder", &PathUtils::ClearFolder, "folder", true, "empty folder"}),
    [](const ::testing::TestParamInfo<KindCase>& testCase) { return std::string(testCase.param.name); });

TEST(FileSystem, EnsureFolderExistsCreatesEveryMissingParent)
{
    const QString deep = path("one/two/three");
    EXPECT_TRUE(PathUtils::EnsureFolderExists(wide(deep)));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(PathUtils::Exists(wide(deep)));
}

TEST(FileSystem, RelativePathsResolveAgainstTheWorkingDirectory)
{
    EXPECT_TRUE(PathUtils::EnsureFolderExists(L"rel/inner"));
    EXPECT_TRUE(QFileInfo(path("rel/inner")).isDir());
    writeFile(path("rel/inner/f.txt"), "x");
    EXPECT_TRUE(PathUtils::Exists(L"rel/inner/f.txt"));
    EXPECT_TRUE(PathUtils::DeleteFile(L"rel/inner/f.txt"));
    EXPECT_FALSE(QFile::exists(path("rel/inner/f.txt")));
    EXPECT_TRUE(PathUtils::DeleteFolder(L"rel"));
    EXPECT_FALSE(QFile::exists(path("rel")));
}

TEST(FileSystem, ClearingAnEmptyFolderKeepsIt)
{
    QDir().mkpath(path("empty"));
    EXPECT_TRUE(PathUtils::ClearFolder(wide(path("empty"))));
    EXPECT_TRUE(QFileInfo(path("empty")).isDir());
}

TEST(FileSystem, HiddenEntriesAreNeitherListedNorRemoved)
{
    const QString root = makeTree(path("tree"));
    writeFile(root + QStringLiteral("/.hidden"), "h");
    writeFile(root + QStringLiteral("/sub/.hidden"), "h");

    EXPECT_TRUE(PathUtils::ClearFolder(wide(root)));
    // The sub-folder keeps its hidden file, so it stays; so does the root.
    EXPECT_EQ(snapshot(root),
              QStringList({QStringLiteral(".hidden"), QStringLiteral("sub"), QStringLiteral("sub/.hidden")}));

    EXPECT_TRUE(PathUtils::DeleteFolder(wide(root)));
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_EQ(snapshot(root),
              QStringList({QStringLiteral(".hidden"), QStringLiteral("sub"), QStringLiteral("sub/.hidden")}));
}

// Links inside the tree go as links; nothing they point at is touched.
TEST(FileSystem, LinksInsideTheTreeAreRemovedNotFollowed)
{
    ORLABRIX_SKIP_ON_WINDOWS(ORLABRIX_NO_LINKS_UNDER_WINE);
    const QString outside = makeTree(path("outside"));
    const QStringList outsideBefore = snapshot(outside);
    for (bool (*operation)(const std::wstring&) : {&PathUtils::ClearFolder, &PathUtils::DeleteFolder}) {
        const QString root = path("tree");
        writeFile(root + QStringLiteral("/plain.txt"), "p");
        QDir().mkpath(root + QStringLiteral("/nested"));
        ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/to-folder")));
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/a.txt"), root + QStringLiteral("/to-file")));
        ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/nested/deep-link")));

        EXPECT_TRUE(operation(wide(root)));
        EXPECT_EQ(snapshot(outside), outsideBefore);
        if (operation == &PathUtils::ClearFolder)
            EXPECT_TRUE(entryNames(root).isEmpty());
        else
            EXPECT_FALSE(QFileInfo::exists(root));
        QDir(root).removeRecursively();
    }
}

TEST(FileSystem, DeletingALinkToAFolderRemovesOnlyTheLink)
{
    ORLABRIX_SKIP_ON_WINDOWS(ORLABRIX_NO_LINKS_UNDER_WINE);
    const QString outside = makeTree(path("outside"));
    const QStringList before = snapshot(outside);
    ASSERT_TRUE(QFile::link(outside, path("link")));
    EXPECT_TRUE(PathUtils::DeleteFolder(wide(path("link"))));
    EXPECT_FALSE(QFileInfo(path("link")).isSymLink());
    EXPECT_EQ(snapshot(outside), before);
}

// A trailing "/", "//" or "/." still names the link: DeleteFolder removes the link
// and nothing behind it, ClearFolder clears the folder behind it as for the bare link.
TEST(FileSystem, ALinkIsTheLinkHoweverItsPathIsSpelled)
{
    ORLABRIX_SKIP_ON_WINDOWS(ORLABRIX_NO_LINKS_UNDER_WINE);
    const QString outside = makeTree(path("outside"));
    writeFile(outside + QStringLiteral("/.hidden"), "h");
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/a.txt"), outside + QStringLiteral("/sub/to-file")));
    const QStringList before = snapshot(outside);
    const QString spellings[] = {path("link/"),
                                 path("link//"),
                                 path("link/."),
                                 path("link/./"),
                                 path("link/.//./"),
                                 QStringLiteral("link/"),
                                 QStringLiteral("./link/.")};
    for (const QString& spelling : spellings) {
        ASSERT_TRUE(QFile::link(outside, path("link")));
        EXPECT_TRUE(PathUtils::DeleteFolder(wide(spelling))) << qPrintable(spelling);
        EXPECT_FALSE(QFileInfo(path("link")).isSymLink()) << qPrintable(spelling);
        EXPECT_EQ(snapshot(outside), before) << qPrintable(spelling);
        QFile::remove(path("link"));
    }
    ASSERT_TRUE(QFile::link(outside, path("link")));
    for (const QString& spelling : spellings) {
        makeTree(outside);
        EXPECT_TRUE(PathUtils::ClearFolder(wide(spelling))) << qPrintable(spelling);
        EXPECT_TRUE(QFileInfo(path("link")).isSymLink()) << qPrintable(spelling);
        EXPECT_EQ(snapshot(outside), QStringList{QStringLiteral(".hidden")}) << qPrintable(spelling);
    }
}

// Through a link, ".." climbs from the link's target: "link/.." is the folder above
// what the link names, which DeleteFolder must not empty.
TEST(FileSystem, DeleteFolderRefusesAPathEndingInParent)
{
    ORLABRIX_SKIP_ON_WINDOWS(ORLABRIX_NO_LINKS_UNDER_WINE);
    const QString outside = makeTree(path("far/outside"));
    ASSERT_TRUE(QFile::link(outside, path("link")));
    makeTree(path("tree"));
    const QStringList before = snapshot(path("far"));
    for (const char* spelling : {"link/..", "link/../", "link/../.", "tree/sub/.."}) {
        EXPECT_FALSE(PathUtils::DeleteFolder(wide(QLatin1String(spelling)))) << spelling;
        EXPECT_EQ(snapshot(path("far")), before) << spelling;
        EXPECT_TRUE(QFileInfo(path("link")).isSymLink()) << spelling;
        EXPECT_TRUE(QFileInfo::exists(path("tree/sub"))) << spelling;
    }
}

// The system would read a path only up to a NUL character, and so take a shorter path
// for it; such a path names nothing.
TEST(FileSystem, APathWithANulCharacterNamesNothing)
{
    const QString root = makeTree(path("tree"));
    const QStringList before = snapshot(root);
    std::wstring withNul = wide(root);
    withNul += L'\0';
    withNul += L"/sub";
    for (bool (*operation)(const std::wstring&) :
         {&PathUtils::DeleteFolder, &PathUtils::ClearFolder, &PathUtils::DeleteFile})
        EXPECT_TRUE(operation(withNul));
    EXPECT_FALSE(PathUtils::Exists(withNul));
    EXPECT_EQ(snapshot(root), before);
}

// The same spellings of a real folder remove it, as the bare path does.
TEST(FileSystem, AFolderIsTheFolderHoweverItsPathIsSpelled)
{
    for (const char* spelling : {"tree/", "tree//", "tree/.", "tree/./", "./tree/."}) {
        makeTree(path("tree"));
        EXPECT_TRUE(PathUtils::DeleteFolder(wide(QLatin1String(spelling)))) << spelling;
        EXPECT_FALSE(QFileInfo::exists(path("tree"))) << spelling;
    }
}

// Names are bytes to the file system; one that is not UTF-8 is removed like any other,
// in a file or a folder, and a hidden one stays like any other hidden entry.
TEST(FileSystem, NamesThatAreNotUtf8AreRemovedToo)
{
#if defined(Q_OS_WIN)
    GTEST_SKIP() << "names on this system are UTF-16 text";
#endif
    const QString outside = makeTree(path("outside"));
    const QStringList outsideBefore = snapshot(outside);
    const QByteArrayList tree{"\xff\xfe.txt",
                              "plain.txt",
                              "\xff-dir/\xfe.bin",
                              "\xff-dir/sub\x80/",
                              "\xff-dir/sub\x80/\xc3(.txt",
                              "ok-dir/\xed\xa0\x80.txt",
                              "\xff-dir/\xfe-link -> " + QFile::encodeName(outside)};
    struct Case
    {
        const char* name;
        bool (*operation)(const std::wstring&);
        QByteArrayList extra;
        QByteArrayList left; // below the folder afterwards
        bool folderStays;
    };
    const Case cases[] = {
        {"DeleteFolder", &PathUtils::DeleteFolder, {}, {}, false},
        {"ClearFolder", &PathUtils::ClearFolder, {}, {}, true},
        {"DeleteFolderKeepsHidden",
         &PathUtils::DeleteFolder,
         {".\xff", "\xfe/.h\xff"},
         {".\xff", "\xfe", "\xfe/.h\xff"},
         true},
        {"ClearFolderKeepsHidden", &PathUtils::ClearFolder, {".\xff"}, {".\xff"}, true},
    };
    for (const Case& c : cases) {
        const QString root = path("bytes");
        // Qt's removeRecursively, and so the sandbox's own removal, would leave these names.
        struct Cleanup
        {
            QString root;
            ~Cleanup() { runByteScript({QStringLiteral("remove"), root}); }
        } cleanup{root};
        makeByteTree(root, tree + c.extra);
        const QByteArrayList before = byteTree(root);
        for (QByteArray made : tree + c.extra) {
            if (made.contains(" -> "))
                made.truncate(made.indexOf(" -> "));
            if (made.endsWith('/'))
                made.chop(1);
            ASSERT_TRUE(before.contains(made)) << c.name << ": " << made.toHex().constData();
        }
        EXPECT_TRUE(c.operation(wide(root))) << c.name;
        EXPECT_EQ(byteTree(root), c.left) << c.name;
        EXPECT_EQ(QFileInfo(root).isDir(), c.folderStays) << c.name;
        EXPECT_EQ(snapshot(outside), outsideBefore) << c.name;
    }
}

// Pipes and dangling links are system entries: neither listed nor removed. A link to a
// pipe is listed, and goes as a link.
TEST(FileSystem, SystemEntriesStay)
{
    ORLABRIX_SKIP_ON_WINDOWS(ORLABRIX_NO_LINKS_UNDER_WINE);
    const QString root = makeTree(path("tree"));
    ASSERT_EQ(runProgram(QStringLiteral("mkfifo"), {root + QStringLiteral("/pipe")}), 0);
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/missing"), root + QStringLiteral("/dangling")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/pipe"), root + QStringLiteral("/sub/to-pipe")));
    const QStringList system{QStringLiteral("dangling"), QStringLiteral("pipe")};
    EXPECT_TRUE(PathUtils::ClearFolder(wide(root)));
    EXPECT_EQ(entryNames(root), system);
    makeTree(root);
    EXPECT_TRUE(PathUtils::DeleteFolder(wide(root)));
    EXPECT_EQ(entryNames(root), system);
    // Given as the path, a pipe is no folder: it stays, and nothing waits on it.
    EXPECT_TRUE(PathUtils::ClearFolder(wide(root + QStringLiteral("/pipe"))));
    EXPECT_TRUE(PathUtils::DeleteFolder(wide(root + QStringLiteral("/pipe"))));
    EXPECT_EQ(entryNames(root), system);
}

TEST(FileSystem, DeleteFileThatCannotBeRemovedStillReportsTrue)
{
    const QString file = path("kept.txt");
    writeFile(file, "k");
    RemovalBlock block(file);
    ORLABRIX_REQUIRE_BLOCK(block);
    EXPECT_TRUE(PathUtils::DeleteFile(wide(file)));
    EXPECT_TRUE(QFile::exists(file));
}

// A file that cannot be removed in the middle of a tree stops the walk: entries listed
// before it are gone, entries after it are untouched, and the folder stays.
TEST(FileSystem, WalkStopsAtTheFirstFileThatCannotBeRemoved)
{
    for (bool (*operation)(const std::wstring&) : {&PathUtils::ClearFolder, &PathUtils::DeleteFolder}) {
        const QString root = path("tree");
        for (int i = 0; i < 8; ++i) {
            writeFile(root + QStringLiteral("/file%1.txt").arg(i), "f");
            writeFile(root + QStringLiteral("/folder%1/inner.txt").arg(i), "i");
        }
        // The walk visits entries in the order the file system lists them. The blocked
        // file is the one nearest the middle of that order, so that a walk which carries
        // on past it, or starts from the other end, leaves the wrong entries.
        const QStringList order = directoryOrder(root);
        ASSERT_EQ(order.size(), 16);
        using Index = decltype(order.size());
        const Index middle = order.size() / 2;
        Index locked = -1;
        for (Index distance = 0; locked < 0 && distance < middle; ++distance) {
            for (const auto i : {middle - distance, middle + distance}) {
                if (locked < 0 && order.at(i).startsWith(QLatin1String("file")))
                    locked = i;
            }
        }
        ASSERT_GT(locked, 0);
        ASSERT_LT(locked, order.size() - 1);
        {
            RemovalBlock block(root + QLatin1Char('/') + order.at(locked));
            ORLABRIX_REQUIRE_BLOCK(block);
            EXPECT_FALSE(operation(wide(root)));
            for (int i = 0; i < order.size(); ++i)
                EXPECT_EQ(QFileInfo::exists(root + QLatin1Char('/') + order.at(i)), i >= locked)
                    << i << " " << qPrintable(order.at(i)) << ", blocked " << locked;
            EXPECT_TRUE(QFileInfo(root).isDir());
        }
        QDir(root).removeRecursively();
    }
}

// A folder that the walk cannot open is not taken for empty. Short of descriptors, one
// per level, a deep tree cannot be walked to its end: the result says so.
TEST(FileSystem, AFolderThatCannotBeOpenedFailsTheWalk)
{
    const QString root = path("deep");
    QString bottom = root;
    for (int i = 0; i < 80; ++i)
        bottom += QStringLiteral("/d");
    writeFile(bottom + QStringLiteral("/f.txt"), "f");
    // Under wine prlimit would be the host's, and a Windows process id names no host process.
    ORLABRIX_SKIP_ON_WINDOWS("prlimit is the host's under wine, where this process's id names no host process");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    if (runProgram(QStringLiteral("prlimit"), {QStringLiteral("--pid"), pid, QStringLiteral("--nofile=40:")}) != 0)
        GTEST_SKIP() << "prlimit cannot lower this process's descriptor limit";
    const bool deleted = PathUtils::DeleteFolder(wide(root));
    const bool cleared = PathUtils::ClearFolder(wide(root));
    runProgram(QStringLiteral("prlimit"), {QStringLiteral("--pid"), pid, QStringLiteral("--nofile=4096:")});
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(cleared);
    EXPECT_TRUE(QFile::exists(bottom + QStringLiteral("/f.txt")));
    EXPECT_TRUE(PathUtils::DeleteFolder(wide(root)));
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(FileSystem, FailureTwoLevelsDownKeepsEveryEnclosingFolder)
{
    const QString root = path("tree");
    const QString deep = root + QStringLiteral("/mid/deep");
    writeFile(deep + QStringLiteral("/locked.txt"), "l");
    RemovalBlock block(deep + QStringLiteral("/locked.txt"));
    ORLABRIX_REQUIRE_BLOCK(block);

    EXPECT_FALSE(PathUtils::DeleteFolder(wide(root + QStringLiteral("/mid"))));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_FALSE(PathUtils::ClearFolder(wide(root)));
    EXPECT_FALSE(PathUtils::DeleteFolder(wide(root)));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(QFile::exists(deep + QStringLiteral("/locked.txt")));
}
