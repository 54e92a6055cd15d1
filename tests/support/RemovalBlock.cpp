#include "support/RemovalBlock.h"

#include "support/TestSupport.h"

#include <QFileInfo>

namespace orlabrix::test {

RemovalBlock::RemovalBlock(const QString& path)
    : m_path(path)
{
    QByteArray error;
    if (runProgram(QStringLiteral("chattr"), {QStringLiteral("+i"), path}, nullptr, &error) == 0) {
        m_kind = Immutable;
        return;
    }
    m_why = QStringLiteral("chattr +i failed (%1)").arg(QString::fromLocal8Bit(error.trimmed()));

    // A read-only bind mount of the folder holding the path stops its removal too.
    const QString folder = QFileInfo(path).absolutePath();
    if (runProgram(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, folder}) == 0) {
        if (runProgram(QStringLiteral("mount"),
                       {QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), folder}) == 0) {
            m_kind = ReadOnlyMount;
            m_path = folder;
            return;
        }
        runProgram(QStringLiteral("umount"), {folder});
    }
    m_why += QStringLiteral("; a read-only bind mount failed too");
}

RemovalBlock::~RemovalBlock()
{
    if (m_kind == Immutable)
        runProgram(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    else if (m_kind == ReadOnlyMount)
        runProgram(QStringLiteral("umount"), {m_path});
}

} // namespace orlabrix::test
