#include "package/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <exception>

namespace orlabrix::detail {

FileReplacement::FileReplacement(const QString& target) : m_given(target)
{
    const QFileInfo info(target);
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo(resolved).isFile())
        return;
    m_target = resolved;
    // Hidden and plainly not a package, so that neither a listing of the folder
    // nor a person takes a leftover (after a killed process) for one.
    const QFileInfo resolvedInfo(resolved);
    m_temporary = resolvedInfo.absolutePath() + QStringLiteral("/.orlabrix-")
                  + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial");
}

FileReplacement::~FileReplacement()
{
    if (m_temporary.isEmpty())
        return;
    try {
        QFile::remove(m_temporary);
    } catch (const std::exception&) {
        // The leftover is hidden and named as one; nothing more can be done here.
    }
    // The lock goes with m_locked, after the temporary file: a replacement waiting
    // for it finds the folder as this one leaves it.
}

bool FileReplacement::lock(UpdateReport& report)
{
    if (m_target.isEmpty()) {
        // Gone or turned into something else since it was looked at.
        const UpdateFailure problem =
            problemWithFile(m_given, UpdateFailure::PackageMissing, UpdateFailure::NotARegularFile);
        return refuse(report, problem == UpdateFailure::None ? UpdateFailure::PackageChanged : problem, m_given);
    }
    m_locked = lockFile(m_target, report);
    return m_locked != nullptr;
}

bool FileReplacement::unchanged() const
{
    return m_locked && isUnchanged(*m_locked, m_target);
}

QByteArray FileReplacement::read(qint64 offset, int bytes) const
{
    return m_locked ? bytesOf(*m_locked, offset, bytes) : QByteArray();
}

qint64 FileReplacement::size() const
{
    return m_locked ? sizeOf(*m_locked) : 0;
}

bool FileReplacement::commit(UpdateReport& report)
{
    if (!m_locked)
        return refuse(report, UpdateFailure::Other, m_target);
    bool keepTemporary = false;
    const bool replaced = replaceFileDurably(m_temporary, m_target, *m_locked, report, keepTemporary);
    if (replaced || keepTemporary)
        m_temporary.clear();
    return replaced;
}

} // namespace orlabrix::detail
