#include "PackageTest.h"

#include <orlabrix/PathUtils.h>

using namespace orlabrix;
using namespace orlabrix::test;

const QString familyParametersEntry = QStringLiteral("CustomData/FamilyParameters.xml");
const QString editorVersionEntry = QStringLiteral("CustomData/component_editor_version.xml");

void PackageTest::TearDown()
{
    expectNoTemporaryFolder();
}

QString PackageTest::appDataFolder()
{
    return qt(PathUtils::GetAppDataLocalAppFolderPath());
}

QString PackageTest::dataFile(const char* name)
{
    return QStringLiteral(ORLABRIX_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

QString PackageTest::package(const QVector<ZipEntry>& entries)
{
    static int count = 0;
    const QString path = sandboxRoot() + QStringLiteral("/packages/package-%1.zip").arg(++count);
    writeFile(path + QStringLiteral(".placeholder"));
    writeZip(path, entries);
    return path;
}

QString PackageTest::packageWith(const QString& entryName, const QByteArray& bytes)
{
    return package({{QStringLiteral("CustomData/"), QByteArray()},
                    {entryName, bytes},
                    {QStringLiteral("Thumbnails/legend.png"), QByteArrayLiteral("\x89PNG\r\n\x1a\n")}});
}

QString PackageTest::sampleFolder()
{
    return QStringLiteral(ORLABRIX_TEST_DATA_DIR "/../../examples/sample-package");
}

QString PackageTest::infoZipPackage(const QString& source)
{
    static int count = 0;
    const QString zipPath = sandboxRoot() + QStringLiteral("/zip-%1.zip").arg(++count);
    EXPECT_EQ(runProgram(QStringLiteral("zip"),
                         {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-X"), zipPath,
                          QStringLiteral(".")},
                         nullptr, nullptr, source),
              0);
    return zipPath;
}

QString PackageTest::largePackage(const QVector<ZipEntry>& entries)
{
    const QString path = sandboxRoot() + QStringLiteral("/packages/large.zip");
    writeFile(path + QStringLiteral(".placeholder"));
    static const char script[] =
        "import sys, zipfile, random\n"
        "random.seed(7)\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
        "    for i in range(40):\n"
        "        z.writestr('Data/%02d.bin' % i, random.randbytes(1 << 20))\n"
        "    for name, text in zip(sys.argv[2::2], sys.argv[3::2]):\n"
        "        z.writestr(name, text.encode())\n";
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(script), path};
    for (const ZipEntry& entry : entries)
        arguments << entry.name << QString::fromUtf8(entry.bytes);
    EXPECT_EQ(runProgram(QStringLiteral("python3"), arguments), 0);
    return path;
}

bool PackageTest::runOnTerminal(const QString& command, QByteArray& output)
{
#if defined(Q_OS_WIN)
    // The host's script(1) gives a terminal to Unix programs only, not to one under wine.
    Q_UNUSED(command)
    Q_UNUSED(output)
    return false;
#endif
    if (runProgram(QStringLiteral("script"), {QStringLiteral("--version")}) != 0)
        return false;
    EXPECT_EQ(runProgram(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")},
                         &output),
              0)
        << output.constData();
    return true;
}

void PackageTest::expectNoTemporaryFolder(const QString& folder)
{
    EXPECT_EQ(bracedUuidNames(folder), QStringList()) << qPrintable(folder);
}
