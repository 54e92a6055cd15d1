// What the update does at the package's own file: the new package takes the old one's
// owner (where root updates), group, access control list, extended attributes and
// mode, and gains none of its folder's; a package that the user may not write, that
// cannot get its group back, or that has other names is refused before anything is
// made; a package given by a link that is pointed elsewhere meanwhile is not updated.
#include "package/UpdateChild.h"
#include "package/UpdateFault.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

// setfacl, getfacl, setfattr and getfattr (the acl and attr packages), or why not.
QString whyNoAclTools()
{
    for (const char* tool : {"setfacl", "getfacl", "setfattr", "getfattr"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("needs %1 (the acl and attr packages)").arg(QLatin1String(tool));
    }
    return QString();
}

// What getfacl and getfattr say of the file, without its name: its owner, group,
// access control list and extended attributes.
QString accessOf(const QString& path)
{
    QByteArray acl;
    QByteArray attributes;
    QByteArray errors;
    if (runProgram(QStringLiteral("getfacl"), {QStringLiteral("--omit-header"), QStringLiteral("--numeric"), path},
                   &acl, &errors)
            != 0
        || runProgram(QStringLiteral("getfattr"),
                      {QStringLiteral("--dump"), QStringLiteral("--absolute-names"), QStringLiteral("--match=-"), path},
                      &attributes, &errors)
               != 0)
        return QStringLiteral("unreadable: ") + QString::fromLocal8Bit(errors);
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("gone");
    // getfattr names the file on its first line.
    QStringList lines = QString::fromLocal8Bit(attributes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("# file:")))
        lines.removeFirst();
    return QStringLiteral("owner %1:%2 mode %3\n%4%5")
        .arg(status.st_uid)
        .arg(status.st_gid)
        .arg(status.st_mode & 07777, 0, 8)
        .arg(QString::fromLocal8Bit(acl), lines.join(QLatin1Char('\n')));
}

int run(const QString& program, const QStringList& arguments)
{
    QByteArray errors;
    const int status = runProgram(program, arguments, nullptr, &errors);
    if (status != 0)
        ADD_FAILURE() << qPrintable(program) << ' ' << qPrintable(arguments.join(QLatin1Char(' '))) << ": "
                      << errors.constData();
    return status;
}

void setOwner(const QString& path, uid_t owner, gid_t group)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0) << qPrintable(path);
}

void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << qPrintable(path);
}

} // namespace

// Updates run as the user nobody on a small scene; skipped where they cannot be.
class UpdateAsNobody : public UpdateFaultScene
{
protected:
    UpdateAsNobody() : UpdateFaultScene(20, 0.2) {}
    void SetUp() override
    {
        UpdateFaultScene::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        QString why;
        prefix = asNobody(m_scene.document, &why);
        if (prefix.isEmpty())
            GTEST_SKIP() << qPrintable(why);
    }

    const Scene& at = m_scene;
    QStringList prefix;
};

// Root updates another user's package that has an access control list (one more user
// may read it, its group may not) and an extended attribute: the new package has the
// same owner, group, list, attribute and mode, as getfacl and getfattr tell. A package
// without a list, in a folder whose default list would give one to every new file,
// comes out without one.
TEST_F(UpdateFault, TheNewPackageKeepsTheOldOnesAccess)
{
    if (const QString why = whyNoAclTools(); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    const Scene at = makeScene(20, 0.2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(restore(at));
    const bool root = ::geteuid() == 0;
    if (root)
        setOwner(at.package, nobody, nogroup);
    setMode(at.package, 0640);
    ASSERT_EQ(run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:nobody:r,g::-"), at.package}), 0);
    ASSERT_EQ(run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.origin"),
                                               QStringLiteral("-v"), QStringLiteral("components.example"), at.package}),
              0);
    const QString before = accessOf(at.package);
    ASSERT_TRUE(before.contains(QLatin1String("user:65534:r--")) && before.contains(QLatin1String("user.origin")))
        << qPrintable(before);
    EXPECT_EQ(reportOf(at.package, at.document), "updated");
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
    EXPECT_EQ(accessOf(at.package).toStdString(), before.toStdString());
    if (root) {
        EXPECT_TRUE(before.startsWith(QLatin1String("owner 65534:65534 "))) << qPrintable(before);
    }

    // The folder's default list, inherited by every file made in it, is not the
    // package's.
    ASSERT_TRUE(restore(at));
    setMode(at.package, 0600);
    ASSERT_EQ(run(QStringLiteral("setfacl"),
                  {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:nobody:rw,g::r,o::r"), at.folder}),
              0);
    const QString plain = accessOf(at.package);
    ASSERT_FALSE(plain.contains(QLatin1String("user:65534"))) << qPrintable(plain);
    EXPECT_EQ(reportOf(at.package, at.document), "updated");
    EXPECT_EQ(accessOf(at.package).toStdString(), plain.toStdString());
    EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
}

// In a folder whose set-group-ID bit gives every new file the folder's group, the user
// nobody updates its package of a group it is not in (root's, 0640): the new package
// would be readable by the folder's group, so the update is refused and names the
// group. A package of nobody's own group there keeps that group.
TEST_F(UpdateAsNobody, AGroupThatCannotBeGivenBackIsRefused)
{
    ASSERT_TRUE(restore(at));
    // The folder's group is users (100), whose members nobody is not among.
    setOwner(at.folder, 0, 100);
    setMode(at.folder, 02777);
    setOwner(at.package, nobody, 0);
    setMode(at.package, 0640);
    const Picture before = pictureOf(at.package);
    const ChildReport refused = childReport(prefix, at.package, at.document);
    EXPECT_EQ(refused.exitCode, 1) << refused.report;
    EXPECT_EQ(refused.report, said("access_not_kept", canonical(at.package)) + "\tthe group root (0)");
    expectUnchanged(at.package, before);

    setOwner(at.package, nobody, nogroup);
    const ChildReport kept = childReport(prefix, at.package, at.document);
    EXPECT_EQ(kept.exitCode, 0) << kept.report;
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(at.package).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(status.st_gid, nogroup);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
}

// As a write to it would be judged: root's 0644 package in a folder open to everyone,
// nobody's own package made 0444, root's 0666 package in a sticky folder. Each is
// refused before anything is made, naming the package (or the sticky folder); the
// package, its owner and its folder are as they were.
TEST_F(UpdateAsNobody, APackageTheUserMayNotWriteIsNotReplaced)
{
    struct Case
    {
        const char* what;
        mode_t folderMode;
        uid_t owner;
        mode_t packageMode;
        const char* code;
        bool namesFolder;
    };
    const Case cases[] = {
        {"root's package in a folder that everyone may write", 0777, 0, 0644, "permission_denied", false},
        {"its own package without write bits", 0755, nobody, 0444, "read_only", false},
        {"root's package open to everyone, in a sticky folder", 01777, 0, 0666, "permission_denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(restore(at));
        setOwner(at.folder, c.owner == nobody ? nobody : 0, c.owner == nobody ? nogroup : 0);
        setMode(at.folder, c.folderMode);
        setOwner(at.package, c.owner, c.owner == nobody ? nogroup : 0);
        setMode(at.package, c.packageMode);
        const Picture before = pictureOf(at.package);
        const ChildReport run = childReport(prefix, at.package, at.document);
        EXPECT_EQ(run.exitCode, 1) << run.report;
        EXPECT_EQ(run.report, said(c.code, c.namesFolder ? canonical(at.folder) : canonical(at.package)));
        expectUnchanged(at.package, before);
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(at.package).constData(), &status), 0);
        EXPECT_EQ(status.st_uid, c.owner);
    }
}

// A package with a second name: refused, with the number of its links, unless the
// caller agrees to break them; then the package is updated and the other name keeps
// the old one. The command line says the same.
TEST_F(UpdateFault, AHardLinkedPackageIsRefusedUnlessAsked)
{
    const Scene at = makeScene(20, 0.2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(restore(at));
    const QString published = sandboxRoot() + QStringLiteral("/published.zip");
    ASSERT_EQ(::link(QFile::encodeName(at.package).constData(), QFile::encodeName(published).constData()), 0);
    const Picture before = pictureOf(at.package);

    const ChildReport refused = childReport({}, at.package, at.document);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.report, said("hard_linked", canonical(at.package)) + "\t2 links");
    expectUnchanged(at.package, before);
    QByteArray errors;
    EXPECT_EQ(runUpdateCommand(at.package, at.document, &errors), 1);
    EXPECT_TRUE(errors.contains("(hard links), which would keep the old package: 2 links")) << errors.constData();
    expectUnchanged(at.package, before);

    QStringList command = reportCommand(at.package, at.document);
    command << QStringLiteral("--break-links");
    QByteArray output;
    EXPECT_EQ(runProgram(command.takeFirst(), command, &output), 0) << output.constData();
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
    EXPECT_TRUE(readFile(published) == before.bytes) << "the other name no longer holds the old package";

    ASSERT_TRUE(QFile::remove(published) && restore(at));
    ASSERT_EQ(::link(QFile::encodeName(at.package).constData(), QFile::encodeName(published).constData()), 0);
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                         {QStringLiteral("update-family"), QStringLiteral("--break-links"), at.package, at.document}),
              0);
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
    EXPECT_TRUE(readFile(published) == before.bytes);
}

// The package given by a link: a link that another pointed at another package while
// the new one was written is not reported updated, and neither package changes. A
// loop of links is no regular file.
TEST_F(UpdateFault, APackageGivenByALinkIsTheOneTheLinkNames)
{
    ORLABRIX_REQUIRE_PRELOAD();
    const Scene at = makeScene(20, 0.2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(restore(at));
    const QString other = sandboxRoot() + QStringLiteral("/other/package.zip");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).path()) && QFile::copy(at.source, other));
    const QString link = sandboxRoot() + QStringLiteral("/current.zip");
    ASSERT_EQ(::symlink(QFile::encodeName(at.package).constData(), QFile::encodeName(link).constData()), 0);
    const Picture before = pictureOf(at.package);
    const Picture otherBefore = pictureOf(other);
    {
        PausedChild child(reportCommand(link, at.document), at.package, "pause-write", 1);
        ASSERT_TRUE(child.stopped()) << child.output().constData();
        const QString staged = link + QStringLiteral(".new");
        ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(staged).constData()), 0);
        ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(link).constData()), 0);
        child.resume();
        EXPECT_EQ(child.wait(), 1);
        EXPECT_EQ(child.output().trimmed().toStdString(), said("package_changed", canonical(at.package)));
    }
    expectUnchanged(at.package, before);
    expectUnchanged(other, otherBefore);

    const QString first = sandboxRoot() + QStringLiteral("/loop-a.zip");
    const QString second = sandboxRoot() + QStringLiteral("/loop-b.zip");
    ASSERT_EQ(::symlink(QFile::encodeName(second).constData(), QFile::encodeName(first).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);
    EXPECT_EQ(reportOf(first, at.document), said("not_a_regular_file", first));
}
