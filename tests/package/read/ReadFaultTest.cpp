// Reading operations whose single-entry extraction cannot complete: the application
// local data folder fills up (room or inodes), cannot be written (read-only mount,
// immutable attribute), or the process may not write a file as large as the
// document. Each must give the failure result and leave no temporary folder; once
// the obstacle is gone the same call gives the right answer.
#include "package/ReadFault.h"
#include "support/RemovalBlock.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

using namespace orlabrix::test;

namespace {

constexpr int documentBytes = 1024 * 1024;

// Every reading operation fails while the obstacle stands, and succeeds after it.
void expectFailsHere(const ReadFault::Version& version, const QString& folder)
{
    for (const QString& operation : ReadFault::operations) {
        SCOPED_TRACE(qPrintable(operation));
        EXPECT_EQ(ReadFault::callHere(operation, version.path), QByteArray());
        if (QFileInfo(folder).isDir()) {
            EXPECT_EQ(bracedUuidNames(folder), QStringList()) << "left in " << qPrintable(folder);
        }
    }
}

void expectAnswersHere(const ReadFault::Version& version)
{
    for (const QString& operation : ReadFault::operations) {
        SCOPED_TRACE(qPrintable(operation));
        EXPECT_TRUE(ReadFault::callHere(operation, version.path) == ReadFault::answer(operation, version))
            << "once the obstacle is gone";
    }
}

} // namespace

TEST_F(ReadFault, FullDataFolderGivesTheFailureResult)
{
    ORLABRIX_REQUIRE_MOUNTS();
    const Version version = makeVersion(sandboxRoot() + QStringLiteral("/package.zip"), 1, documentBytes, 20);
    ASSERT_FALSE(HasFatalFailure());
    const QString folder = appDataFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    ScopedMount mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                       QStringLiteral("size=8m,nr_inodes=64"), QStringLiteral("tmpfs"), folder});
    ASSERT_TRUE(mount.mounted()) << qPrintable(mount.errors());
    const QString filler = folder + QStringLiteral("/filler");

    // What is left free: bytes short of the document, or inodes short of the temporary
    // folder, its CustomData folder and the extracted file.
    struct Squeeze
    {
        const char* what;
        bool inodes;
        qint64 left;
    };
    const Squeeze squeezes[] = {
        {"no room at all", false, 0},
        {"room for a sixteenth of the document", false, documentBytes / 16},
        {"room for half the document", false, documentBytes / 2},
        {"room for all but the document's last page", false, documentBytes - 4096},
        {"no inode for the temporary folder", true, 0},
        {"no inode for its CustomData folder", true, 1},
        {"no inode for the extracted file", true, 2},
    };
    for (const Squeeze& squeeze : squeezes) {
        SCOPED_TRACE(squeeze.what);
        // tmpfs keeps no bookkeeping in its pages: the room left is exact.
        ASSERT_EQ(fillFileSystem(filler, squeeze.inodes, squeeze.left), squeeze.left);
        expectFailsHere(version, folder);
        ASSERT_TRUE(QDir(filler).removeRecursively());
        expectAnswersHere(version);
    }
}

// The data folder, or the folder above it where the data folder is still to be made,
// a read-only mount of itself or immutable.
TEST_F(ReadFault, UnwritableDataFolderGivesTheFailureResult)
{
    ORLABRIX_REQUIRE_MOUNTS();
    const Version version = makeVersion(sandboxRoot() + QStringLiteral("/package.zip"), 1, documentBytes, 20);
    ASSERT_FALSE(HasFatalFailure());
    const QString folder = appDataFolder();
    const QString parent = QFileInfo(folder).path();
    struct Case
    {
        const char* what;
        bool folderExists;
        QString blocked;
        RemovalBlock::Means means;
    };
    const Case cases[] = {
        {"the data folder a read-only mount", true, folder, RemovalBlock::MountOnly},
        {"a read-only mount above the missing data folder", false, parent, RemovalBlock::MountOnly},
        {"the data folder immutable", true, folder, RemovalBlock::ImmutableOnly},
        {"the folder above the missing data folder immutable", false, parent, RemovalBlock::ImmutableOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(c.folderExists ? folder : parent));
        {
            const RemovalBlock block(c.blocked, c.means);
            ORLABRIX_REQUIRE_BLOCK(block);
            expectFailsHere(version, folder);
        }
        expectAnswersHere(version);
    }
}

// The call in a child process whose file size limit the document outgrows, by half
// and by a byte; through the library and through the command line.
TEST_F(ReadFault, FileSizeLimitGivesTheFailureResult)
{
    const Version version = makeVersion(sandboxRoot() + QStringLiteral("/package.zip"), 1, documentBytes, 20);
    ASSERT_FALSE(HasFatalFailure());
    const QString output = sandboxRoot() + QStringLiteral("/output.txt");
    const QString cliFolder = homeFolder() + QStringLiteral("/.local/share/OrlaBrix/orlabrix");
    struct Program
    {
        const char* what;
        QString path;
        QString folder; // its application local data folder
    };
    const Program programs[] = {
        {"the library", QStringLiteral(ORLABRIX_PACKAGE_CALL_CHILD), appDataFolder()},
        {"the command line", QStringLiteral(ORLABRIX_CLI_PATH), cliFolder},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.what);
        for (const QString& operation : operations) {
            SCOPED_TRACE(qPrintable(operation));
            for (const qint64 limit : {documentBytes / 2, documentBytes - 1}) {
                SCOPED_TRACE(limit);
                ChildProcess child;
                ChildLimits limits;
                limits.fileSize = limit;
                ASSERT_TRUE(child.start(program.path, {operation, version.path}, output, limits));
                EXPECT_EQ(child.wait(), 1) << readFile(output).left(300).constData();
                EXPECT_EQ(bracedUuidNames(program.folder), QStringList()) << qPrintable(program.folder);
            }
            ChildProcess child;
            ASSERT_TRUE(child.start(program.path, {operation, version.path}, output));
            EXPECT_EQ(child.wait(), 0) << "without the limit";
            const QByteArray said = readFile(output);
            if (program.path == QLatin1String(ORLABRIX_PACKAGE_CALL_CHILD)) {
                EXPECT_TRUE(said == answer(operation, version)) << said.left(300).constData();
            } else {
                EXPECT_TRUE(said.contains(answer(operation, version).split('\n').first()))
                    << said.left(300).constData();
            }
        }
    }
}
