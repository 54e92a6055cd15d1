#include <orlabrix/PathUtils.h>

#include "support/RemovalBlock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
{
};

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
    ::testing::Values(
        KindCase{"ExistsMissing", &PathUtils::Exists, "missing", false, "nothing"},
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
    EXPECT_EQ(snapshot(root), QStringList({QStringLiteral(".hidden"), QStringLiteral("sub"),
                                           QStringLiteral("sub/.hidden")}));

    EXPECT_TRUE(PathUtils::DeleteFolder(wide(root)));
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_EQ(snapshot(root), QStringList({QStringLiteral(".hidden"), QStringLiteral("sub"),
                                           QStringLiteral("sub/.hidden")}));
}

// Links inside the tree go as links; nothing they point at is touched.
TEST(FileSystem, LinksInsideTheTreeAreRemovedNotFollowed)
{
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
    const QString outside = makeTree(path("outside"));
    const QStringList before = snapshot(outside);
    ASSERT_TRUE(QFile::link(outside, path("link")));
    EXPECT_TRUE(PathUtils::DeleteFolder(wide(path("link"))));
    EXPECT_FALSE(QFileInfo(path("link")).isSymLink());
    EXPECT_EQ(snapshot(outside), before);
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
        const QString lockedName = QStringLiteral("locked.txt");
        writeFile(root + QLatin1Char('/') + lockedName, "l");
        // The walk visits entries in the order the file system lists them.
        const QFileInfoList order =
            QDir(root).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
        {
            RemovalBlock block(root + QLatin1Char('/') + lockedName);
            ORLABRIX_REQUIRE_BLOCK(block);
            EXPECT_FALSE(operation(wide(root)));
            bool beforeLocked = true;
            for (const QFileInfo& entry : order) {
                if (entry.fileName() == lockedName) {
                    beforeLocked = false;
                    EXPECT_TRUE(QFile::exists(entry.filePath()));
                    continue;
                }
                EXPECT_EQ(QFileInfo::exists(entry.filePath()), !beforeLocked) << qPrintable(entry.fileName());
            }
            EXPECT_TRUE(QFileInfo(root).isDir());
        }
        QDir(root).removeRecursively();
    }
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
