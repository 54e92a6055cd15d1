// An update whose report cannot be written: the exit status still tells whether the
// package was changed.
#include "package/PackageTest.h"
#include "package/UpdateCheck.h"
#include "support/ClosedPipe.h"
#include "support/RequiredProgram.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

using namespace orlabrix::test;

namespace {

constexpr int changedUnreported = 3;
constexpr const char* updatedButUnreported =
    "orlabrix: the package was updated, but the report could not be written: cannot write to standard output: ";

class UnwrittenReport : public PackageTest
{
protected:
    void SetUp() override
    {
        writeFile(document, "<family><category GUID=\"{new}\"/></family>\n");
        writeFile(notZip, readFile(dataFile("not-a-zip.zip")));
    }

    // A fresh package to update, and a copy of it as it was.
    QString freshPackage()
    {
        const QString path = package({{familyParametersEntry, "<family><category GUID=\"{old}\"/></family>"},
                                      {QStringLiteral("Model/bracket.obj"), "v 0 0 0\n"}});
        const QString copy = path + QStringLiteral(".before");
        EXPECT_TRUE(QFile::copy(path, copy));
        return path;
    }

    QString stateOf(const QString& path) const
    {
        return zipfileVerdict(path, path + QStringLiteral(".before"), document);
    }

    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    const QString notZip = sandboxRoot() + QStringLiteral("/packages/not-a-zip.zip");
};

} // namespace

// Standard output on a full device: an update that went through says so by its status
// and its line, whether stderr can be written or not; without --json the update prints
// nothing, so nothing fails; an update that failed is still a failure.
TEST_F(UnwrittenReport, AFullOutputAfterAnUpdate)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no /dev/full";
    const QByteArray full = QByteArray(updatedButUnreported) + "No space left on device\n";
    const struct
    {
        bool json;
        bool errorsToFullDevice;
        bool fails; // the update itself, of a file that is no zip
        int exitCode;
        QByteArray errors;
    } cases[] = {
        {true, false, false, changedUnreported, full},
        {true, true, false, changedUnreported, ""},
        {false, false, false, 0, ""},
        {false, true, false, 0, ""},
        {true, false, true, 1, "orlabrix: cannot write to standard output: No space left on device\n"},
    };
    for (const auto& c : cases) {
        const QString path = c.fails ? notZip : freshPackage();
        QStringList arguments{QStringLiteral("update-family"), path, document};
        if (c.json)
            arguments.prepend(QStringLiteral("--json"));
        SCOPED_TRACE(qPrintable(arguments.join(QLatin1Char(' '))
                                + (c.errorsToFullDevice ? QStringLiteral(" 2>/dev/full") : QString())));
        const QByteArray before = readFile(path);
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        if (c.errorsToFullDevice)
            process.setStandardErrorFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(ORLABRIX_CLI_PATH), arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        if (!c.errorsToFullDevice) {
            EXPECT_EQ(process.readAllStandardError().toStdString(), c.errors.toStdString());
        }
        if (c.fails) {
            EXPECT_EQ(readFile(path), before);
        } else {
            EXPECT_EQ(stateOf(path), QStringLiteral("new"));
        }
    }
}

// A reader gone before the report is written: update-family neither dies of SIGPIPE
// nor calls the update a failure, with stderr a file or the same closed pipe. On
// Windows, where there is no SIGPIPE, the failed write alone has to tell.
TEST_F(UnwrittenReport, AClosedPipeAfterAnUpdate)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const struct
    {
        bool json;
        ErrorsTo errorsTo;
        int exitCode;
        bool saysSo;
    } cases[] = {
        {true, ErrorsTo::File, changedUnreported, true},
        {true, ErrorsTo::ClosedPipe, changedUnreported, false},
        {false, ErrorsTo::File, 0, false},
    };
    for (const auto& c : cases) {
        const QString path = freshPackage();
        QStringList arguments{QStringLiteral("update-family"), path, document};
        if (c.json)
            arguments.prepend(QStringLiteral("--json"));
        SCOPED_TRACE(qPrintable(arguments.join(QLatin1Char(' '))
                                + (c.errorsTo == ErrorsTo::ClosedPipe ? QStringLiteral(" 2>&1") : QString())));
        const ClosedPipeRun run = runIntoClosedPipe(QStringLiteral(ORLABRIX_CLI_PATH), arguments, c.errorsTo);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(run.ending);
        if (c.saysSo) {
#if defined(Q_OS_WIN)
            // The C runtime's word for a pipe without a reader is its own (wine's
            // msvcrt says "Invalid argument").
            EXPECT_TRUE(run.errors.startsWith(updatedButUnreported) && run.errors.endsWith('\n')
                        && run.errors.count('\n') == 1)
                << run.errors.constData();
#else
            EXPECT_EQ(run.errors.toStdString(), std::string(updatedButUnreported) + "Broken pipe\n");
#endif
        } else {
            EXPECT_EQ(run.errors.toStdString(), "");
        }
        EXPECT_EQ(stateOf(path), QStringLiteral("new"));
    }
}

// A reading command keeps its way: SIGPIPE ends it, as it ends cat; on Windows the
// failed write is a failure.
TEST_F(UnwrittenReport, AReadingCommandIntoAClosedPipe)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = freshPackage();
    for (const QStringList& arguments : {QStringList{QStringLiteral("category"), path},
                                         QStringList{QStringLiteral("--json"), QStringLiteral("family-xml"), path}}) {
        SCOPED_TRACE(qPrintable(arguments.join(QLatin1Char(' '))));
        const ClosedPipeRun run = runIntoClosedPipe(QStringLiteral(ORLABRIX_CLI_PATH), arguments);
#if defined(Q_OS_WIN)
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.ending);
        EXPECT_TRUE(run.errors.startsWith("orlabrix: cannot write to standard output: ")) << run.errors.constData();
#else
        EXPECT_EQ(run.signal, SIGPIPE) << qPrintable(run.ending);
        EXPECT_EQ(run.errors.toStdString(), "");
#endif
    }
    EXPECT_EQ(stateOf(path), QStringLiteral("old"));
}
