#ifndef ORLABRIX_TESTS_REMOVALBLOCK_H
#define ORLABRIX_TESTS_REMOVALBLOCK_H

#include <QString>

namespace orlabrix::test {

// Makes a file or folder impossible to remove or change, even for root, until the
// object goes: with the immutable attribute (chattr +i), or by making it a read-only
// bind mount of itself, or the first of the two that works. Either way only the path
// is blocked, not the rest of its folder. active() is false where the means asked for
// do not work; a test then skips with why().
class RemovalBlock
{
public:
    enum Means
    {
        ImmutableOrMount,
        ImmutableOnly,
        MountOnly
    };
    explicit RemovalBlock(const QString& path, Means means = ImmutableOrMount);
    ~RemovalBlock();
    RemovalBlock(const RemovalBlock&) = delete;
    RemovalBlock& operator=(const RemovalBlock&) = delete;

    bool active() const { return m_kind != None; }
    QString why() const { return m_why; }

private:
    enum Kind
    {
        None,
        Immutable,
        ReadOnlyMount
    };
    Kind m_kind = None;
    QString m_path;
    QString m_why;
};

} // namespace orlabrix::test

// Skips the current test unless the block holds.
#define ORLABRIX_REQUIRE_BLOCK(block)                                                                                  \
  do {                                                                                                                 \
    if (!(block).active())                                                                                             \
      GTEST_SKIP() << "needs root that may set chattr +i or mount, to make a path unremovable: "                       \
                   << qPrintable((block).why());                                                                       \
  } while (false)

#endif // ORLABRIX_TESTS_REMOVALBLOCK_H
