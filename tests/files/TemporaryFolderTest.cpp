#include "support/RequiredProgram.h"
#include "support/TestSupport.h"

#include "files/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <initializer_list>
#include <stdexcept>
#include <utility>

using orlabrix::detail::TemporaryFolder;
using namespace orlabrix::test;

namespace {

QString filledFolder(const QString& name)
{
    const QString path = sandboxRoot() + QLatin1Char('/') + name;
    writeFile(path + QStringLiteral("/CustomData/FamilyParameters.xml"), "<f/>");
    return path;
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

} // namespace

TEST(TemporaryFolderTest, RemovesItsFolderOnEveryWayOut)
{
    const QString normal = filledFolder(QStringLiteral("normal"));
    const QString thrown = filledFolder(QStringLiteral("thrown"));
    const QString neighbour = filledFolder(QStringLiteral("neighbour"));
    {
        const TemporaryFolder guard(normal);
    }
    EXPECT_FALSE(exists(normal));
    try {
        const TemporaryFolder guard(thrown);
        throw std::runtime_error("ends the scope");
    } catch (const std::exception&) {
        EXPECT_FALSE(exists(thrown));
    }
    EXPECT_TRUE(exists(neighbour + QStringLiteral("/CustomData/FamilyParameters.xml")));
}

TEST(TemporaryFolderTest, MovingHandsTheDutyOn)
{
    const QString path = filledFolder(QStringLiteral("moved"));
    TemporaryFolder outer;
    {
        TemporaryFolder inner(path);
        outer = std::move(inner);
    }
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(outer.path(), path);
    outer.remove();
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(outer.path().isEmpty());

    // A guard taking over another first gives up its own folder.
    const QString first = filledFolder(QStringLiteral("first"));
    const QString second = filledFolder(QStringLiteral("second"));
    TemporaryFolder holder(first);
    holder = TemporaryFolder(second);
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(exists(second));
}

// A tree wide and deep enough for the removal to share it out between threads goes
// whole, hidden and read-only files too; links in it, or in its place, go as links and
// what they name stays.
TEST(TemporaryFolderTest, RemovesAWholeTreeAndNoMoreThanIt)
{
    const QString outside = filledFolder(QStringLiteral("outside"));
    const QString outsideFile = outside + QStringLiteral("/CustomData/FamilyParameters.xml");
    struct Case
    {
        const char* name;
        bool linkInPlace; // the folder's path itself a link to outside
    };
#if defined(Q_OS_WIN)
    // QFile::link makes a shell shortcut on Windows, and wine makes no symbolic links:
    // no link stands in the folder's place there.
    const std::initializer_list<Case> cases{Case{"tree", false}};
#else
    const std::initializer_list<Case> cases{Case{"tree", false}, Case{"link-in-place", true}};
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = sandboxRoot() + QLatin1Char('/') + QLatin1String(c.name);
        QString tree = path;
        if (c.linkInPlace) {
            tree = path + QStringLiteral("-target");
            ASSERT_TRUE(QFile::link(outside, path));
        }
        QStringList files;
        for (int folder = 0; folder < 12; ++folder) {
            for (int file = 0; file < 300; ++file)
                files << QStringLiteral("%1/Models/%2/part-%3.txt").arg(tree).arg(folder).arg(file);
        }
        files << tree + QStringLiteral("/.hidden") << tree + QStringLiteral("/a/b/c/d/e/deep.txt")
              << tree + QStringLiteral("/Models/.staged");
        for (const QString& file : files)
            writeFile(file, "x");
        const QString readOnly = tree + QStringLiteral("/Models/3/part-7.txt");
        ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
        ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/empty/folder")));
        ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/Models/5/folder-link")));
        ASSERT_TRUE(QFile::link(outsideFile, tree + QStringLiteral("/file-link")));

        TemporaryFolder(path).remove();
        EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
        EXPECT_TRUE(exists(outsideFile));
        if (c.linkInPlace) {
            EXPECT_TRUE(exists(readOnly));
            QDir(tree).removeRecursively();
        }
    }
}

// Names that are no valid text (made by Python from bytes) go too, files and
// folders: they are removed by the bytes the file system gives, never by a name
// decoded and spelt again.
TEST(TemporaryFolderTest, RemovesNamesThatAreNoText)
{
    ORLABRIX_SKIP_ON_WINDOWS("names on Windows are always UTF-16 text");
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = filledFolder(QStringLiteral("no-text"));
    const QString script = QStringLiteral(
        "import os, sys\n"
        "root = os.fsencode(sys.argv[1])\n"
        "for folder in (b'bad-\\xff', b'Models/\\xfe\\xfe', b'ok'):\n"
        "    os.makedirs(os.path.join(root, folder), exist_ok=True)\n"
        "    for name in (b'\\xff.txt', b'caf\\xe9', b'plain.txt'):\n"
        "        open(os.path.join(root, folder, name), 'wb').close()\n"
        "assert len(os.listdir(root)) == 4\n");
    ASSERT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, path}), 0);

    TemporaryFolder(path).remove();
    EXPECT_FALSE(exists(path));
}
