#include "package/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <exception>

namespace orlabrix::detail {

FileReplacement::FileReplacement(const QString& target)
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
}

bool FileReplacement::commit()
{
    if (m_target.isEmpty() || !replaceFileDurably(m_temporary, m_target))
        return false;
    m_temporary.clear();
    return true;
}

} // namespace orlabrix::detail
