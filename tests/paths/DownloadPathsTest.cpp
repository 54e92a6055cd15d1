#include <orlabrix/CipherUtils.h>
#include <orlabrix/PathUtils.h>

#include "support/PathUtilsTestAccess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <climits>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

using DownloadOperation = std::wstring (*)(std::wstring, std::wstring, std::wstring, std::wstring);

struct NamedDownload
{
    const char* name;
    DownloadOperation operation;
};

// The two component download operations behave alike in every respect.
const NamedDownload downloadOperations[] = {
    {"GetComponentDownloadFilePath", &PathUtils::GetComponentDownloadFilePath},
    {"GetComponentXmlDownloadFilePath", &PathUtils::GetComponentXmlDownloadFilePath},
};

QString componentCache()
{
    return qt(PathUtilsTestAccess::componentCacheFolder());
}

QString editingFolder()
{
    return qt(PathUtilsTestAccess::componentEditingFolder());
}

QString parentOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

TEST(DownloadPaths, ComponentDownloadShapes)
{
    struct Case
    {
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* fileName;
        const wchar_t* extension;
        const wchar_t* expected; // below the component cache folder
    };
    const Case cases[] = {
        {L"a", L"b", L"part", L"zip", L"/a/b/part.zip"},
        {L"a", L"b", L"part", L".zip", L"/a/b/part.zip"},
        {L"a", L"b", L"part.zip", L"zip", L"/a/b/part.zip"},
        {L"a", L"b", L"part.ZIP", L"zip", L"/a/b/part.ZIP.zip"},
        {L"a", L"b", L"part", L"", L"/a/b/part."},
        {L"a", L"b", L"part.", L"", L"/a/b/part."},
        {L"a", L"b", L"part", L"..zip", L"/a/b/part..zip"},
        {L"a", L"b", L"part.zip", L"tar.zip", L"/a/b/part.zip.tar.zip"},
        {L"", L"", L"", L"zip", L"///.zip"},
        {L"x\\y", L"./z", L"n m", L"xml", L"/x\\y/./z/n m.xml"},
    };
    for (const NamedDownload& download : downloadOperations) {
        for (const Case& c : cases) {
            const QString path = qt(download.operation(c.first, c.second, c.fileName, c.extension));
            EXPECT_EQ(path, componentCache() + qt(c.expected)) << download.name;
            EXPECT_TRUE(QFileInfo(parentOf(path)).isDir()) << qPrintable(path);
            EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
        }
    }
}

TEST(DownloadPaths, ComponentDownloadRemovesAStaleFileButNotAFolder)
{
    for (const NamedDownload& download : downloadOperations) {
        const QString stale = componentCache() + QStringLiteral("/first/second/stale.zip");
        writeFile(stale, "old download");
        EXPECT_EQ(qt(download.operation(L"first", L"second", L"stale", L"zip")), stale) << download.name;
        EXPECT_FALSE(QFileInfo::exists(stale)) << download.name;

        const QString folder = componentCache() + QStringLiteral("/first/second/folder.zip");
        QDir().mkpath(folder + QStringLiteral("/inside"));
        EXPECT_EQ(qt(download.operation(L"first", L"second", L"folder", L"zip")), folder) << download.name;
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir()) << download.name;

        // A sibling is none of the operation's business.
        const QString sibling = componentCache() + QStringLiteral("/first/second/other.zip");
        writeFile(sibling, "keep");
        download.operation(L"first", L"second", L"stale", L"zip");
        EXPECT_EQ(readFile(sibling), "keep");
    }
}

TEST(DownloadPaths, ComponentDownloadRecreatesAFolderRemovedAfterTheCacheWasFound)
{
    const QString cache = componentCache();
    ASSERT_TRUE(QDir(cache).removeRecursively());
    const QString path = qt(PathUtils::GetComponentDownloadFilePath(L"f", L"s", L"n", L"zip"));
    EXPECT_EQ(path, cache + QStringLiteral("/f/s/n.zip"));
    EXPECT_TRUE(QFileInfo(cache + QStringLiteral("/f/s")).isDir());
}

TEST(DownloadPaths, ThumbnailShapes)
{
    const QString cache = qt(PathUtilsTestAccess::thumbnailCacheFolder());
    struct Case
    {
        const wchar_t* key;
        const wchar_t* extension;
        QString expected;
    };
    // Digests as md5sum gives them for the key's UTF-8 bytes.
    const Case cases[] = {
        {L"abc", L"png", QStringLiteral("/900150983cd24fb0d6963f7d28e17f72.png")},
        {L"abc", L".png", QStringLiteral("/900150983cd24fb0d6963f7d28e17f72.png")},
        {L"abc", L"", QStringLiteral("/900150983cd24fb0d6963f7d28e17f72.")},
        {L"\u00e9", L"jpg", QStringLiteral("/66ddcd97cfdeabb2f6fb8a999b4bc76f.jpg")},
        {L"", L"png", QStringLiteral("/.png")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qt(PathUtils::GetThumbnailDownloadFilePath(c.key, c.extension)), cache + c.expected)
            << qPrintable(qt(c.key));
}

TEST(DownloadPaths, ThumbnailTouchesNoFile)
{
    const std::wstring key = L"https://example.invalid/thumb/1";
    const QString path = qt(PathUtilsTestAccess::thumbnailCacheFolder()) + QLatin1Char('/')
                         + qt(CipherUtils::ToMd5(key)) + QStringLiteral(".png");
    writeFile(path, "cached");
    EXPECT_EQ(qt(PathUtils::GetThumbnailDownloadFilePath(key, L"png")), path);
    EXPECT_EQ(readFile(path), "cached");
}

TEST(DownloadPaths, EditingFolderShapes)
{
    struct Case
    {
        const wchar_t* project;
        const wchar_t* component;
        int number;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"p", L"c", 0, L"/p/c/0"},
        {L"p", L"c", 7, L"/p/c/7"},
        {L"p", L"c", -7, L"/p/c/-7"},
        {L"p", L"c", 12000, L"/p/c/12000"},
        {L"p", L"c", INT_MIN, L"/p/c/-2147483648"},
        {L"p q\\r", L"..", 1, L"/p q\\r/../1"},
    };
    for (const Case& c : cases) {
        const QString path = qt(PathUtils::GetProjectComponentEditingFolderPath(c.project, c.component, c.number));
        EXPECT_EQ(path, editingFolder() + qt(c.expected));
        EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    }
}

// Every test runs in a fresh process, so this is the first call of the process: the
// editing folder must not even be asked for.
TEST(DownloadPaths, EmptyProjectOrComponentGivesNothingAndCreatesNothing)
{
    const QString base = qt(PathUtilsTestAccess::appDataLocalFolder());
    struct Case
    {
        const wchar_t* project;
        const wchar_t* component;
    };
    const Case cases[] = {{L"", L"c"}, {L"p", L""}, {L"", L""}};
    for (const Case& c : cases) {
        EXPECT_EQ(PathUtils::GetProjectComponentEditingFolderPath(c.project, c.component, 1), L"");
        EXPECT_EQ(PathUtils::GetProjectComponentEditingComponentFilePath(c.project, c.component, 1, L"f", L"x"), L"");
        EXPECT_EQ(PathUtils::GetProjectComponentEditingLegendThumbnailFilePath(c.project, c.component, 1, L"f", L"x"),
                  L"");
    }
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Mirava")));
}

TEST(DownloadPaths, EditingComponentFileShapes)
{
    struct Case
    {
        const wchar_t* fileName;
        const wchar_t* extension;
        const wchar_t* expected; // the name inside the new folder
    };
    const Case cases[] = {
        {L"part", L"zip", L"part.zip"},         {L"part", L".zip", L"part.zip"}, {L"part.zip", L"zip", L"part.zip"},
        {L"part.ZIP", L"zip", L"part.ZIP.zip"}, {L"part", L"", L"part."},        {L"", L"zip", L".zip"},
    };
    const QString project = editingFolder() + QStringLiteral("/p/c/3");
    for (const Case& c : cases) {
        const QString path =
            qt(PathUtils::GetProjectComponentEditingComponentFilePath(L"p", L"c", 3, c.fileName, c.extension));
        EXPECT_EQ(lastComponent(path), qt(c.expected));
        const QString folder = parentOf(path);
        EXPECT_EQ(parentOf(folder), project);
        EXPECT_TRUE(isBracedUuid(lastComponent(folder))) << qPrintable(folder);
        EXPECT_EQ(lastComponent(folder).size(), 38);
        EXPECT_TRUE(QFileInfo(folder).isDir()) << qPrintable(folder);
        EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    }
}

TEST(DownloadPaths, TwoEditingComponentPathsNeverEqual)
{
    const QString project = editingFolder() + QStringLiteral("/p/c/1");
    const QString first = qt(PathUtils::GetProjectComponentEditingComponentFilePath(L"p", L"c", 1, L"part", L"zip"));
    const QString second = qt(PathUtils::GetProjectComponentEditingComponentFilePath(L"p", L"c", 1, L"part", L"zip"));
    EXPECT_NE(first, second);
    EXPECT_NE(parentOf(first), parentOf(second));
    EXPECT_EQ(bracedUuidNames(project).size(), 2);
    EXPECT_EQ(entryNames(project).size(), 2);
}

TEST(DownloadPaths, LegendThumbnailShapes)
{
    struct Case
    {
        const wchar_t* fileName;
        const wchar_t* extension;
        const wchar_t* expected; // the name inside the project editing folder
    };
    const Case cases[] = {
        {L"legend", L"png", L"legend.png"},
        {L"legend", L".png", L"legend.png"},
        {L"legend.png", L"png", L"legend.png.png"},
        {L"legend", L"", L"legend."},
    };
    const QString project = editingFolder() + QStringLiteral("/p/c/-1");
    for (const Case& c : cases) {
        EXPECT_EQ(qt(PathUtils::GetProjectComponentEditingLegendThumbnailFilePath(L"p", L"c", -1, c.fileName,
                                                                                  c.extension)),
                  project + QLatin1Char('/') + qt(c.expected));
    }
    EXPECT_FALSE(QFileInfo::exists(project));
}

TEST(DownloadPaths, AFileNameWithASlashPointsIntoAFolderNobodyCreates)
{
    const QString path = qt(PathUtils::GetProjectComponentEditingComponentFilePath(L"p", L"c", 2, L"sub/part", L"zip"));
    EXPECT_EQ(lastComponent(path), QStringLiteral("part.zip"));
    EXPECT_FALSE(QFileInfo::exists(parentOf(path)));
    EXPECT_TRUE(QFileInfo(parentOf(parentOf(path))).isDir());

    const QString download = qt(PathUtils::GetComponentDownloadFilePath(L"f", L"s", L"sub/part", L"zip"));
    EXPECT_EQ(download, componentCache() + QStringLiteral("/f/s/sub/part.zip"));
    EXPECT_FALSE(QFileInfo::exists(parentOf(download)));
}
