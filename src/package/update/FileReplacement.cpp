#include "package/update/FileReplacement.h"

#include "files/LockWait.h"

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
    m_temporaryName =
        QStringLiteral(".orlabrix-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial");
}

bool settle(LockedFile& locked, const QString& target)
{
    const std::optional<FileIdentity> there = identityAtName(locked, target);
    const std::optional<FileIdentity> held = heldIdentity(locked);
    if (!there || !held || !there->isSameFile(*held))
        return false;
    keepSettled(locked, *held);
    return true;
}

bool isUnchanged(const LockedFile& locked, const QString& target)
{
    const std::optional<FileIdentity> atName = identityAtName(locked, target);
    const std::optional<FileIdentity> atPath = fileIdentity(target);
    const FileIdentity& settled = lockedState(locked);
    return atName && *atName == settled && atPath && *atPath == settled;
}

bool stillLeadsThere(const QString& given, const QString& target)
{
    // A path given without links leads where it led; one with links is followed again.
    return given == target || QFileInfo(given).canonicalFilePath() == target;
}

FileReplacement::~FileReplacement()
{
    // The lock goes with m_locked, after the new version: a replacement waiting for
    // it finds the folder as this one leaves it.
    discardTemporary();
}

QString FileReplacement::folder() const
{
    return QFileInfo(m_target).absolutePath();
}

bool FileReplacement::lock(const KraZipUtils::UpdateOptions& options, UpdateReport& report)
{
    if (m_target.isEmpty()) {
        // Gone or turned into something else since it was looked at.
        const UpdateFailure problem =
            problemWithFile(m_given, UpdateFailure::PackageMissing, UpdateFailure::NotARegularFile);
        return refuse(report, problem == UpdateFailure::None ? UpdateFailure::PackageChanged : problem, m_given);
    }
    LockWait wait(options);
    // Each round locks the file that stands at the name; when another replacement put
    // a new one there while this one waited, the next round locks that.
    for (int round = 0; round < 100; ++round) {
        m_locked = openFile(m_target, report);
        if (!m_locked)
            return false;
        // Before the wait, which would be for nothing, and after it, for the file then
        // found.
        if (!mayReplace(options, report))
            return release();
        while (!tryLock(*m_locked)) {
            const UpdateFailure stop = wait.pause();
            if (stop != UpdateFailure::None) {
                release();
                return refuse(report, stop, stop == UpdateFailure::Cancelled ? QString() : m_target);
            }
        }
        if (settle(*m_locked, m_target))
            return mayReplace(options, report) || release();
    }
    release();
    return refuse(report, UpdateFailure::PackageChanged, m_target);
}

bool FileReplacement::mayReplace(const KraZipUtils::UpdateOptions& options, UpdateReport& report) const
{
    QString subject = m_target;
    const UpdateFailure problem = replacementProblem(*m_locked, m_target, subject);
    if (problem != UpdateFailure::None)
        return refuse(report, problem, subject);
    // The other names would keep the old version without a word.
    const quint64 links = linkCount(*m_locked);
    if (links > 1 && !options.breakHardLinks)
        return refuse(report, UpdateFailure::HardLinked, m_target, QStringLiteral("%1 links").arg(links));
    return true;
}

bool FileReplacement::release()
{
    m_locked.reset();
    return false;
}

bool FileReplacement::unchanged() const
{
    return m_locked && isUnchanged(*m_locked, m_target) && stillLeadsThere(m_given, m_target);
}

QByteArray FileReplacement::read(qint64 offset, int bytes) const
{
    QByteArray read(bytes, '\0');
    const qint64 got =
        m_locked && offset >= 0 ? readFrom(*m_locked, static_cast<quint64>(offset), read.data(), bytes) : 0;
    read.truncate(got > 0 ? static_cast<int>(got) : 0);
    return read;
}

qint64 FileReplacement::readAt(quint64 offset, char* data, qint64 length) const
{
    return m_locked ? readFrom(*m_locked, offset, data, length) : -1;
}

qint64 FileReplacement::size() const
{
    return m_locked ? sizeOf(*m_locked) : 0;
}

bool FileReplacement::createTemporary(UpdateReport& report)
{
    if (!m_locked)
        return refuse(report, UpdateFailure::Other, m_target);
    m_writeFailure = UpdateFailure::Other;
    const UpdateFailure failure = createTemporaryFile(*m_locked, m_temporaryName);
    return failure == UpdateFailure::None || refuse(report, failure, folder());
}

bool FileReplacement::writeTemporary(quint64 offset, const char* data, qint64 length)
{
    if (!m_locked)
        return false;
    const UpdateFailure failure = writeTemporaryFile(*m_locked, offset, data, length);
    if (failure == UpdateFailure::None)
        return true;
    m_writeFailure = failure;
    return false;
}

UpdateReport FileReplacement::writeFailure() const
{
    UpdateReport report;
    refuse(report, m_locked ? m_writeFailure : UpdateFailure::Other, folder());
    return report;
}

void FileReplacement::discardTemporary()
{
    if (!m_locked)
        return;
    try {
        removeTemporaryFile(*m_locked);
    } catch (const std::exception&) {
        // The leftover is hidden and named as one; nothing more can be done here.
    }
}

bool FileReplacement::commit(UpdateReport& report)
{
    if (!m_locked)
        return refuse(report, UpdateFailure::Other, m_target);
    return replaceFileDurably(*m_locked, m_target, m_given, report);
}

} // namespace orlabrix::detail
