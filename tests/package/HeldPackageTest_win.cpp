// Files that another handle holds open. The update's last step on Windows is one
// move over the package: a package held without delete sharing cannot be replaced,
// so the update fails, and the package is as it was, with nothing left beside it.
// A document held without read sharing cannot be read, and the update says so of
// the document.
#include "PackageTest.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/Cancellation.h>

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

constexpr DWORD fullSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How another program holds the package: open with some sharing, perhaps with bytes
// locked against others (those of the file, or every offset there is), from before
// the update or from the moment it starts to write the new package.
struct Hold
{
    enum Locks
    {
        None,
        FileBytes,
        EveryOffset
    };
    const char* name;
    DWORD sharing;
    Locks locks;
    bool whileWriting;
};

HANDLE take(const Hold& hold, const QString& path)
{
    const HANDLE held = openShared(path, hold.sharing);
    if (held == INVALID_HANDLE_VALUE || hold.locks == Hold::None)
        return held;
    LARGE_INTEGER size = {};
    GetFileSizeEx(held, &size);
    const bool every = hold.locks == Hold::EveryOffset;
    OVERLAPPED at = {};
    if (!LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, every ? MAXDWORD : size.LowPart,
                    every ? MAXDWORD : static_cast<DWORD>(size.HighPart), &at)) {
        CloseHandle(held);
        return INVALID_HANDLE_VALUE;
    }
    return held;
}

struct HoldWhileWriting
{
    const Hold* hold;
    QString path;
    HANDLE held = INVALID_HANDLE_VALUE;
};

void holdAtWriting(void* context, int step, double)
{
    auto* taking = static_cast<HoldWhileWriting*>(context);
    if (step == 1 && taking->held == INVALID_HANDLE_VALUE)
        taking->held = take(*taking->hold, taking->path);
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

// However another program keeps the package from being read or replaced, the update
// names the package as in use, not its folder nor an error of the system; let go,
// the same update goes through.
TEST_F(PackageTest, APackageHeldByAnotherIsNamedAsInUse)
{
    const Hold holds[] = {
        {"without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, Hold::None, false},
        {"without read sharing", FILE_SHARE_WRITE | FILE_SHARE_DELETE, Hold::None, false},
        {"with its bytes locked", fullSharing, Hold::FileBytes, false},
        {"with every offset locked", fullSharing, Hold::EveryOffset, false},
        {"without delete sharing from the writing on", FILE_SHARE_READ | FILE_SHARE_WRITE, Hold::None, true},
        {"with full sharing from the writing on", fullSharing, Hold::None, true},
    };
    // A lock on every offset takes the update's own too: no wait for it, which would
    // be for ever.
    KraZipUtils::UpdateOptions noWait;
    noWait.lockWaitMilliseconds = 0;
    const QString document = documentFile();
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        const QString path = package({{familyParametersEntry, "<family/>"}, {QStringLiteral("a.txt"), "a"}});
        const QByteArray before = readFile(path);
        const QStringList around = entryNames(QFileInfo(path).absolutePath());
        HoldWhileWriting taking{&hold, path};
        if (hold.whileWriting) {
            Cancellation::SetProgressObserver(&holdAtWriting, &taking);
        } else {
            taking.held = take(hold, path);
            ASSERT_NE(taking.held, INVALID_HANDLE_VALUE);
        }
        KraZipUtils::UpdateReport report;
        const bool updated = KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document), noWait, report);
        Cancellation::SetProgressObserver(nullptr, nullptr);
        ASSERT_NE(taking.held, INVALID_HANDLE_VALUE) << "the update never wrote";
        CloseHandle(taking.held);
        EXPECT_FALSE(updated);
        EXPECT_STREQ(KraZipUtils::UpdateFailureCode(report.failure), "package_in_use");
        EXPECT_EQ(qt(report.subject).toStdString(), QFileInfo(path).canonicalFilePath().toStdString());
        EXPECT_TRUE(readFile(path) == before);
        EXPECT_EQ(entryNames(QFileInfo(path).absolutePath()).join(QLatin1Char(' ')).toStdString(),
                  around.join(QLatin1Char(' ')).toStdString());

        EXPECT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document), report))
            << KraZipUtils::UpdateFailureCode(report.failure);
        EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(path)), newDocument.toStdString());
    }
}
