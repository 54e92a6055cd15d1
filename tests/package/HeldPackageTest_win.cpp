// Files that another handle holds open. The update's last step on Windows is one
// MoveFileEx over the package: a package held without delete sharing cannot be
// replaced, so the update fails, and the package is as it was, with nothing left
// beside it. A document held without read sharing cannot be read, and the update
// says so of the document.
#include "PackageTest.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <cerrno>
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

TEST_F(PackageTest, ADocumentHeldWithoutReadSharingIsNamed)
{
    const QString path = package({{familyParametersEntry, "<family/>"}, {QStringLiteral("a.txt"), "a"}});
    const QByteArray before = readFile(path);
    const QStringList around = entryNames(QFileInfo(path).absolutePath());
    const QString document = documentFile();
    const HANDLE held = openShared(document, 0);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    KraZipUtils::UpdateReport report;
    // What an earlier call left in errno is no reason of this one's.
    errno = ENOENT;
    EXPECT_FALSE(KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document), report));
    CloseHandle(held);
    EXPECT_STREQ(KraZipUtils::UpdateFailureCode(report.failure), "permission_denied");
    EXPECT_EQ(qt(report.subject), document);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(entryNames(QFileInfo(path).absolutePath()), around);

    EXPECT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document), report));
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(path)), newDocument.toStdString());
}
