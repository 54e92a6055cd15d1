#include "support/RemovalBlock.h"

#include "support/TestSupport.h"

namespace orlabrix::test {

RemovalBlock::RemovalBlock(const QString& path, Means means) : m_path(path)
{
#if defined(Q_OS_WIN)
    // Under wine the host's chattr and mount are at hand, but did not stop wine's
    // removal of the path.
    Q_UNUSED(means);
    m_why = QStringLiteral(
        "under wine, neither chattr +i nor a mount of the host keeps a Windows program from removing a path");
    return;
#else
    if (means != MountOnly) {
        QByteArray error;
        if (runProgram(QStringLiteral("chattr"), {QStringLiteral("+i"), path}, nullptr, &error) == 0) {
            m_kind = Immutable;
            return;
        }
        m_why = QStringLiteral("chattr +i failed (%1)").arg(QString::fromLocal8Bit(error.trimmed()));
        if (means == ImmutableOnly)
            return;
        m_why += QStringLiteral("; ");
    }

    // A read-only bind mount of the path onto itself: a mount point cannot be removed
    // and nothing in it can change, while its neighbours stay free, as with chattr.
    QByteArray error;
    if (runProgram(QStringLiteral("mount"), {QStringLiteral("--bind"), path, path}, nullptr, &error) == 0) {
        if (runProgram(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), path},
                       nullptr, &error)
            == 0) {
            m_kind = ReadOnlyMount;
            return;
        }
        runProgram(QStringLiteral("umount"), {path});
    }
    m_why += QStringLiteral("a read-only bind mount failed (%1)").arg(QString::fromLocal8Bit(error.trimmed()));
#endif
}

RemovalBlock::~RemovalBlock()
{
    if (m_kind == Immutable)
        runProgram(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    else if (m_kind == ReadOnlyMount)
        runProgram(QStringLiteral("umount"), {m_path});
}

} // namespace orlabrix::test
