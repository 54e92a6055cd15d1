/*
 * Runs updates in this process or in children and turns the outcome into text or numbers that a
 * test can compare. Some children get a preloaded fault library, set up through environment
 * variables, and answer through files in the sandbox: a log of flushes, or a marker that says the
 * child has stopped. flushScene makes a package, restores it and counts the flushes of a trial
 * update, so that a later child can be stopped at the last one.
 */
#include "UpdateChild.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

namespace orlabrix::test {

std::string reportOf(const QString& package, const QString& document)
{
    KraZipUtils::UpdateReport report;
    if (KraZipUtils::UpdateFamilyParameterXml(wide(package), wide(document), report))
        return "updated";
    return std::string(KraZipUtils::UpdateFailureCode(report.failure)) + '\t' + qt(report.subject).toStdString();
}

std::string said(const char* code, const QString& subject)
{
    return std::string(code) + '\t' + subject.toStdString();
}

QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The prefix goes in front of the helper program, so its first element, if there is one, becomes
// the program started. A child that cannot start gives exit code -1 and an empty report. The
// output file has a fixed name, so two of these must not run at once in one sandbox.
ChildReport childReport(const QStringList& prefix, const QString& package, const QString& document, ChildLimits limits)
{
    const QString output = sandboxRoot() + QStringLiteral("/child-report.txt");
    QStringList command = prefix;
    command << QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD) << QStringLiteral("update-report") << package << document;
    ChildProcess child;
    ChildReport result;
    if (!child.start(command.takeFirst(), command, output, limits))
        return result;
    result.exitCode = child.wait();
    result.report = readFile(output).trimmed().toStdString();
    return result;
}

QString permissionsOf(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("gone");
    // The mask drops the file type and keeps the set-id and sticky bits: a regular file's 0100644
    // becomes "644".
    return QString::number(status.st_mode & 07777, 8);
}

QStringList openToOthers(const QString& folder, const QString& except)
{
    QStringList open;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.filePath() == except)
            continue;
        struct stat status;
        if (::lstat(QFile::encodeName(entry.filePath()).constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            // Read or search permission for others is enough to list a folder, but the walk goes
            // in only with search: 0711 is listed and entered, 0704 listed but not entered, 0700
            // neither.
            if (status.st_mode & 0005)
                open << entry.filePath() + QStringLiteral(" (folder ") + permissionsOf(entry.filePath())
                            + QLatin1Char(')');
            if (status.st_mode & 0001)
                open += openToOthers(entry.filePath(), except);
        } else if (status.st_mode & 0044) {
            open << entry.filePath() + QStringLiteral(" (") + permissionsOf(entry.filePath()) + QLatin1Char(')');
        }
    }
    return open;
}

// The first initializer raises the count and the next two reuse it, which relies on m_paused being
// declared before m_resume and m_output. The third child thus gets paused-3, resume-3 and
// paused-output-3.
PausedChild::PausedChild(const QStringList& command, const QString& package, const char* kind, int after,
                         bool noExchange)
    : m_paused(sandboxRoot() + QStringLiteral("/paused-%1").arg(++s_count)),
      m_resume(sandboxRoot() + QStringLiteral("/resume-%1").arg(s_count)),
      m_output(sandboxRoot() + QStringLiteral("/paused-output-%1").arg(s_count))
{
    ChildLimits limits;
    limits.environment = QStringList{
        QStringLiteral("LD_PRELOAD=" ORLABRIX_FAULT_SHIM_PATH),
        QStringLiteral("ORLABRIX_FAULT=") + QLatin1String(kind),
        QStringLiteral("ORLABRIX_FAULT_TARGET=") + canonical(package),
        QStringLiteral("ORLABRIX_FAULT_FOLDER=") + QFileInfo(canonical(package)).path(),
        QStringLiteral("ORLABRIX_FAULT_AFTER=%1").arg(after),
        QStringLiteral("ORLABRIX_FAULT_PAUSED=") + m_paused,
        QStringLiteral("ORLABRIX_FAULT_RESUME=") + m_resume,
        QStringLiteral("ORLABRIX_FAULT_NO_EXCHANGE=%1").arg(noExchange ? 1 : 0),
    };
    QStringList arguments = command;
    const QString program = arguments.takeFirst();
    if (!m_child.start(program, arguments, m_output, limits))
        return;
    // Waits in steps of a millisecond, 60000 at most, so for a minute or somewhat more. A child
    // that ends without reaching the chosen step stops the wait early.
    for (int waited = 0; waited < 60000 && !QFileInfo::exists(m_paused) && !m_child.hasEnded(); ++waited)
        QThread::usleep(1000);
    m_stopped = QFileInfo::exists(m_paused) && !m_child.hasEnded();
}

PausedChild::~PausedChild()
{
    // Resuming comes first, or the wait could block on a child that is still paused. After an
    // earlier resume this just writes the file again.
    resume();
    m_child.wait();
}

void PausedChild::resume()
{
    writeFile(m_resume);
}

QByteArray PausedChild::output() const
{
    return readFile(m_output);
}

int PausedChild::s_count = 0;

QStringList reportCommand(const QString& package, const QString& document)
{
    return {QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD), QStringLiteral("update-report"), package, document};
}

namespace {

// The flushes of regular files that an update makes, in order, by the fault library:
// the last is the new package's, once it is written whole and has its final mode, just
// before it is moved into place.
QStringList flushesOf(const QString& package, const QString& document)
{
    const QString log = sandboxRoot() + QStringLiteral("/flushes.log");
    QFile::remove(log);
    ChildLimits limits;
    limits.environment = QStringList{
        QStringLiteral("LD_PRELOAD=" ORLABRIX_FAULT_SHIM_PATH),
        QStringLiteral("ORLABRIX_FAULT=fsync-count"),
        QStringLiteral("ORLABRIX_FAULT_LOG=") + log,
    };
    ChildProcess child;
    if (!child.start(QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD), {QStringLiteral("update"), package, document},
                     sandboxRoot() + QStringLiteral("/flush-count.txt"), limits)
        || child.wait() != 0)
        return {};
    return QString::fromUtf8(readFile(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

int lastFlush(const QString& package, const QString& document)
{
    const QByteArray bytes = readFile(package);
    const QStringList flushes = flushesOf(package, document);
    // The counting run is a real update, so the old bytes go back before its result is looked at,
    // whether it worked or not.
    writeFile(package, bytes);
    if (flushes.isEmpty() || !flushes.last().contains(QLatin1String("/.orlabrix-")))
        return -1;
    return static_cast<int>(flushes.size());
}

FlushScene flushScene()
{
    FlushScene scene{UpdateFault::makeScene(40, 1.0), -1};
    // A failed assertion in makePackage returns from that function alone, so the failure is asked
    // for here; the number then stays -1.
    if (!::testing::Test::HasFailure() && UpdateFault::restore(scene.at))
        scene.lastFlush = lastFlush(scene.at.package, scene.at.document);
    return scene;
}

} // namespace orlabrix::test
