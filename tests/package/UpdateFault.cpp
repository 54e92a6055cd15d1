/*
 * Builds the packages and surroundings for update tests and judges what an update leaves. A scene
 * keeps a generated source, and restore copies it to the place where the update works. A picture
 * taken before the update, or a verdict against the source after it, then tells how the package
 * stands. Python, unzip, mount and the command line run as separate programs, whose exit codes
 * steer these helpers.
 */
#include "UpdateFault.h"
#include "UpdateCheck.h"

#include "support/CliSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

using namespace orlabrix::test;

void UpdateFault::SetUp()
{
    PackageTest::SetUp();
    // GTEST_SKIP returns from this function alone, so a derived SetUp has to ask IsSkipped before
    // it goes on.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "needs python3, whose zipfile makes and judges the packages";
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "needs Info-ZIP unzip, which judges the packages";
}

// Fatal assertions need a void function, and a failed one just leaves this one: callers that need
// the package must ask HasFailure before they use it.
void UpdateFault::makePackage(const QString& path, int entries, double megabytes, int seed, double randomShare)
{
    QByteArray errors;
    ASSERT_EQ(runProgram(QStringLiteral("python3"),
                         {QStringLiteral(ORLABRIX_UPDATE_PACKAGE_SCRIPT), path, QString::number(entries),
                          QString::number(megabytes), QString::number(seed), QString::number(randomShare)},
                         nullptr, &errors),
              0)
        << errors.constData();
    ASSERT_TRUE(QFileInfo(path).isFile()) << qPrintable(path);
}

QStringList UpdateFault::asNobody(const QString& document, QString* why)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty() || ::geteuid() != 0) {
        *why = QStringLiteral("needs root and setpriv (util-linux) to run the update as another user");
        return {};
    }
    const QStringList prefix{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups")};
    QByteArray errors;
    // The trial run as the other user comes before any permission is changed, so a failure here
    // leaves the folders and the document as they were.
    const int status =
        runProgram(prefix.first(), prefix.mid(1) << QStringLiteral(ORLABRIX_CLI_PATH) << QStringLiteral("--version"),
                   nullptr, &errors);
    if (status != 0) {
        *why = QStringLiteral("the user nobody cannot run %1 (exit %2): %3")
                   .arg(QStringLiteral(ORLABRIX_CLI_PATH))
                   .arg(status)
                   .arg(QString::fromLocal8Bit(errors).trimmed());
        return {};
    }
    for (const QString& folder : {sandboxRoot(), QFileInfo(document).path()}) {
        // 0711 lets others pass through the folder but not list it; the document needs its own
        // 0644 below to be readable.
        if (::chmod(QFile::encodeName(folder).constData(), 0711) != 0) {
            *why = QStringLiteral("cannot open %1 to others").arg(folder);
            return {};
        }
    }
    if (::chmod(QFile::encodeName(document).constData(), 0644) != 0) {
        *why = QStringLiteral("cannot open %1 to others").arg(document);
        return {};
    }
    return prefix;
}

QString UpdateFault::newDocument()
{
    const QString path = sandboxRoot() + QStringLiteral("/documents/FamilyParameters.xml");
    writeFile(path,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<family><category GUID=\"{7d1e0c55-9a3b-4f21-8e6d-1c2b3a4f5e60}\"/>"
              "<param name=\"width\" value=\"1200\"/></family>\n");
    return path;
}

// Makes the source but not the package: restore has to run before there is a file at
// scene.package.
UpdateFault::Scene UpdateFault::makeScene(int entries, double megabytes)
{
    Scene scene;
    scene.document = newDocument();
    scene.source = sandboxRoot() + QStringLiteral("/source.zip");
    scene.folder = sandboxRoot() + QStringLiteral("/packages");
    scene.package = scene.folder + QStringLiteral("/package.zip");
    scene.output = sandboxRoot() + QStringLiteral("/output.txt");
    makePackage(scene.source, entries, megabytes);
    return scene;
}

bool UpdateFault::restore(const Scene& scene)
{
    // Clearing the folder removes whatever a killed update left. The copy needs it too, as
    // QFile::copy does not overwrite an existing file.
    QDir(scene.folder).removeRecursively();
    return QDir().mkpath(scene.folder) && QFile::copy(scene.source, scene.package);
}

UpdateFault::Picture UpdateFault::pictureOf(const QString& package)
{
    return {readFile(package), entryNames(QFileInfo(package).path())};
}

void UpdateFault::expectUnchanged(const QString& package, const Picture& before)
{
    const QByteArray now = readFile(package);
    EXPECT_EQ(now.size(), before.bytes.size()) << "the package's size changed";
    // EXPECT_TRUE on the comparison keeps a mismatch from printing both packages' bytes, as
    // EXPECT_EQ would.
    EXPECT_TRUE(now == before.bytes) << "the package's bytes changed";
    EXPECT_EQ(entryNames(QFileInfo(package).path()).join(QStringLiteral(", ")).toStdString(),
              before.folder.join(QStringLiteral(", ")).toStdString())
        << "something was left beside the package";
}

void UpdateFault::expectUpdatedAlone(const Scene& at)
{
    EXPECT_EQ(verdict(at.package, at.source, at.document), QStringLiteral("new"));
    EXPECT_EQ(entryNames(at.folder).join(QStringLiteral(", ")).toStdString(), "package.zip")
        << "something was left beside the new package";
}

QString UpdateFault::verdict(const QString& package, const QString& oldPackage, const QString& document)
{
    // A bad verdict is returned at once with its own reason; otherwise unzip is asked as well, so
    // an "old" or "new" returned from here has passed both.
    const QString said = zipfileVerdict(package, oldPackage, document);
    if (said.startsWith(QLatin1String("bad")))
        return said;
    QByteArray output;
    if (runProgram(QStringLiteral("unzip"), {QStringLiteral("-tqq"), package}, &output) != 0)
        return QStringLiteral("bad: unzip -t refuses it: ") + QString::fromLocal8Bit(output.trimmed());
    return said;
}

int UpdateFault::runUpdateCommand(const QString& package, const QString& document, QByteArray* errors)
{
    const CliRun run = runCli({QStringLiteral("update-family"), package, document});
    if (errors)
        *errors = run.errors;
    return run.exitCode;
}

// value() gives an empty string for an empty list, where last() must not be called. The object
// exists even if the mount failed, so callers must ask mounted() before they use the folder.
ScopedMount::ScopedMount(const QStringList& mountArguments) : m_folder(mountArguments.value(mountArguments.size() - 1))
{
    QByteArray errors;
    m_mounted = runProgram(QStringLiteral("mount"), mountArguments, nullptr, &errors) == 0;
    m_errors = QString::fromLocal8Bit(errors.trimmed());
}

ScopedMount::~ScopedMount()
{
    // After a failed mount nothing is undone, as umount could take off something else that is
    // mounted on the folder.
    if (m_mounted)
        runProgram(QStringLiteral("umount"), {m_folder});
}

bool ScopedMount::remount(const QString& options)
{
    QByteArray errors;
    // The options follow "remount,", so "ro,bind" becomes "remount,ro,bind". A failure leaves
    // m_mounted as it was, and the destructor still unmounts the folder.
    const bool done =
        runProgram(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + options, m_folder},
                   nullptr, &errors)
        == 0;
    m_errors = QString::fromLocal8Bit(errors.trimmed());
    return done;
}
