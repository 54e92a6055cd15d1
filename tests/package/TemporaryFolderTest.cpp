/*
 * Checks that a folder guard deletes its folder when the scope ends, and that a move hands this on
 * to the receiving guard. The tests use small real folders in the sandbox and look at the disk
 * afterwards, since the guard's effect shows there.
 */
#include "support/TestSupport.h"

#include "package/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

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
        // The stack is unwound before the handler runs, so the guard's destructor has already done
        // its work here.
        EXPECT_FALSE(exists(thrown));
    }
    // A sibling under the same parent: the removals must stop at the guarded folders.
    EXPECT_TRUE(exists(neighbour + QStringLiteral("/CustomData/FamilyParameters.xml")));
}

TEST(TemporaryFolderTest, MovingHandsTheDutyOn)
{
    const QString path = filledFolder(QStringLiteral("moved"));
    TemporaryFolder outer;
    {
        TemporaryFolder inner(path);
        // The inner guard is still destroyed at the brace below; once moved from, it must not take
        // the folder with it.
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
