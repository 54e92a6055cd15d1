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

void PackageTest::expectNoTemporaryFolder(const QString& folder)
{
    EXPECT_EQ(bracedUuidNames(folder), QStringList()) << qPrintable(folder);
}
