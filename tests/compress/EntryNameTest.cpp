// The one rule of where an entry lands and whether it stays inside the folder it is
// extracted into, which the extraction, the update and the check share: internal to
// the component, so the test links its own copy.
#include "EntryName.h"

#include <gtest/gtest.h>

using namespace orlabrix;

// Where an entry lands, as the extraction makes the path: "." and empty components
// dropped, ".." kept (such a name is refused, never folded into another path).
TEST(EntryNameTest, AnEntryLandsWhereTheExtractionPutsIt)
{
    const struct
    {
        QString name;
        QString lands;
    } cases[] = {
        {QStringLiteral("a/b.txt"), QStringLiteral("a/b.txt")},
        {QStringLiteral("a//b.txt"), QStringLiteral("a/b.txt")},
        {QStringLiteral("./a/./b.txt"), QStringLiteral("a/b.txt")},
        {QStringLiteral("a/b/"), QStringLiteral("a/b/")},
        {QStringLiteral("a/b/."), QStringLiteral("a/b")},
        {QStringLiteral("a/./"), QStringLiteral("a/")},
        {QStringLiteral("a//"), QStringLiteral("a/")},
        {QStringLiteral("a/.b/"), QStringLiteral("a/.b/")},
        {QStringLiteral("/a"), QStringLiteral("a")},
        {QStringLiteral("."), QString()},
        {QStringLiteral("a/../b.txt"), QStringLiteral("a/../b.txt")},
        {QStringLiteral("a/b/..//c"), QStringLiteral("a/b/../c")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(detail::landingPath(c.name), c.lands);
        // The shortcut is taken exactly where the name is its path.
        EXPECT_EQ(detail::spellsItsLandingPath(c.name), c.name == c.lands);
    }
}

// How a name would leave the folder: "/" and "\" both separate, on every platform.
TEST(EntryNameTest, ANameThatLeavesTheFolderIsToldHow)
{
    using Escape = detail::NameEscape;
    const struct
    {
        QString name;
        Escape escape;
    } cases[] = {
        {QStringLiteral("a/b.txt"), Escape::None},
        {QStringLiteral("a..b/..c"), Escape::None},
        {QStringLiteral(".../a"), Escape::None},
        {QStringLiteral("1:a"), Escape::None},
        {QString(), Escape::Empty},
        {QStringLiteral("/a"), Escape::Absolute},
        {QStringLiteral("\\a"), Escape::Absolute},
        {QStringLiteral("C:a"), Escape::DriveLetter},
        {QStringLiteral("z:/a"), Escape::DriveLetter},
        {QStringLiteral(".."), Escape::ClimbsOut},
        {QStringLiteral("a/../b"), Escape::ClimbsOut},
        {QStringLiteral("a\\..\\b"), Escape::ClimbsOut},
        {QStringLiteral("a/.."), Escape::ClimbsOut},
        {QStringLiteral("../"), Escape::ClimbsOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(detail::nameEscape(c.name), c.escape);
        EXPECT_EQ(detail::isContainedEntryName(c.name), c.escape == Escape::None);
    }
}
