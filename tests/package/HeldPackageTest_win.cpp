// The update's last step on Windows is one MoveFileEx over the package. Another
// process's handle decides whether it may happen: opened without delete sharing, the
// package cannot be replaced, and the update fails with the package as it was; shared
// for deletion, it is replaced under the reader, which keeps reading the old bytes.
#include "PackageTest.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <string>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

const QByteArray newDocument = "<family><category GUID=\"{new}\"/></family>\n";

QString documentFile()
{
    const QString path = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(path, newDocument);
    return path;
}

HANDLE openShared(const QString& path, DWORD sharing)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    return CreateFileW(native.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

QByteArray readHandle(HANDLE file)
{
    QByteArray bytes(1 << 16, '\0');
    DWORD count = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr))
        return QByteArray();
    bytes.truncate(static_cast<int>(count));
    return bytes;
}

} // namespace

TEST_F(PackageTest, APackageHeldWithoutDeleteSharingIsNotReplaced)
{
    const QString path = package({{familyParametersEntry, "<family/>"}, {QStringLiteral("a.txt"), "a"}});
    const QByteArray before = readFile(path);
    const QStringList around = entryNames(QFileInfo(path).absolutePath());
    const QString document = documentFile();
    const HANDLE held = openShared(path, FILE_SHARE_READ);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document)));
    CloseHandle(held);
    EXPECT_EQ(readFile(path), before);
    // No work folder and no new package is left beside it.
    EXPECT_EQ(entryNames(QFileInfo(path).absolutePath()), around);

    // Let go, the same update goes through.
    EXPECT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document)));
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(path)), newDocument.toStdString());
}

TEST_F(PackageTest, APackageSharedForDeletionIsReplacedUnderItsReader)
{
    const QString path = package({{familyParametersEntry, "<family/>"}, {QStringLiteral("a.txt"), "a"}});
    const QByteArray before = readFile(path);
    const QStringList around = entryNames(QFileInfo(path).absolutePath());
    const HANDLE held = openShared(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(documentFile())));
    EXPECT_EQ(readHandle(held), before);
    CloseHandle(held);
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(path)), newDocument.toStdString());
    EXPECT_EQ(entryNames(QFileInfo(path).absolutePath()), around);
}
