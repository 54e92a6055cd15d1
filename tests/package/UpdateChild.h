#ifndef ORLABRIX_TESTS_UPDATECHILD_H
#define ORLABRIX_TESTS_UPDATECHILD_H

// Updates run in child processes (package_call_child, the command line), stopped by
// the fault library at a chosen step, and what they said.
#include "UpdateFault.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

namespace orlabrix::test {

// What the library's update said: "code<TAB>subject", or "updated".
std::string reportOf(const QString& package, const QString& document);
std::string said(const char* code, const QString& subject);
QString canonical(const QString& path);

// The update in a child process (package_call_child update-report): its exit code and
// the report it printed, "code<TAB>subject" with "<TAB>detail" where there is one.
struct ChildReport
{
    int exitCode = -1;
    std::string report;
};
ChildReport childReport(const QStringList& prefix, const QString& package, const QString& document,
                        ChildLimits limits = ChildLimits());
QStringList reportCommand(const QString& package, const QString& document);

// The file's permission bits in octal, "gone" where there is none.
QString permissionsOf(const QString& path);

// Files and folders below folder (not entering those closed to others) that another
// user could read: a path open to others all the way from folder.
QStringList openToOthers(const QString& folder, const QString& except);

// A child stopped by the fault library at a chosen write, flush or move until the test
// lets it go on.
class PausedChild
{
public:
    // kind: "pause-write", "pause-flush", "pause-rename" or "pause-exchange", at the
    // after-th of them (see the fault library); exchanging refused where noExchange is
    // set (pause-exchange stops at that refusal).
    PausedChild(const QStringList& command, const QString& package, const char* kind, int after,
                bool noExchange = false);
    ~PausedChild();
    PausedChild(const PausedChild&) = delete;
    PausedChild& operator=(const PausedChild&) = delete;

    bool stopped() const { return m_stopped; }
    void resume();
    int wait() { return m_child.wait(); }
    bool kill() { return m_child.kill(); }
    QByteArray output() const;

private:
    static int s_count;
    QString m_paused;
    QString m_resume;
    QString m_output;
    ChildProcess m_child;
    bool m_stopped = false;
};

// The number of the new package's last flush, checked to be the temporary file's.
int lastFlush(const QString& package, const QString& document);

// The scene restored, with the number of the new package's last flush there.
struct FlushScene
{
    UpdateFault::Scene at;
    int lastFlush = -1;
};
FlushScene flushScene();

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_UPDATECHILD_H
