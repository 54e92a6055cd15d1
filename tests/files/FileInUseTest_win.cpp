// The looks at another program's hold on a file, against the holds themselves: a
// handle of this process with some sharing, and locks of its bytes.
#include "support/TestSupport.h"

#include "files/FileInUse.h"

#include <gtest/gtest.h>

#include <QDir>

#include <string>

#include <windows.h>

using namespace orlabrix::detail;
using namespace orlabrix::test;

namespace {

constexpr DWORD fullSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openFile(const QString& path, DWORD sharing)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    return CreateFileW(native.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TEST(FileInUseTest, TellsEachHoldOfAnother)
{
    const QByteArray bytes(100, 'a');
    const struct
    {
        const char* hold;
        DWORD sharing;
        DWORD lockFlags; // of LockFileEx, with lockFrom and lockLength; no lock where 0 long
        quint64 lockFrom;
        quint64 lockLength;
        bool fromOpening;
        bool bytesLocked;
        DWORD deletion;
    } cases[] = {
        {"open with full sharing", fullSharing, 0, 0, 0, false, false, ERROR_SUCCESS},
        {"open without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, 0, 0, 0, false, false,
         ERROR_SHARING_VIOLATION},
        {"open without read sharing", FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, 0, 0, true, false, ERROR_SUCCESS},
        {"a byte in the middle locked", fullSharing, LOCKFILE_EXCLUSIVE_LOCK, 50, 1, false, true, ERROR_SUCCESS},
        {"every offset locked", fullSharing, LOCKFILE_EXCLUSIVE_LOCK, 0, ~0ull, false, true, ERROR_SUCCESS},
        // A reader's shared lock keeps no one from reading.
        {"all bytes locked for reading", fullSharing, 0, 0, 100, false, false, ERROR_SUCCESS},
        // As another update locks it: far past its end.
        {"a byte past the end locked", fullSharing, LOCKFILE_EXCLUSIVE_LOCK, 0x7ffffffffffffff0ull, 1, false, false,
         ERROR_SUCCESS},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        const QString path = sandboxRoot() + QStringLiteral("/held-%1.bin").arg(++count);
        writeFile(path, bytes);
        const HANDLE held = openFile(path, c.sharing);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        if (c.lockLength > 0) {
            OVERLAPPED at = {};
            at.Offset = static_cast<DWORD>(c.lockFrom & 0xffffffffu);
            at.OffsetHigh = static_cast<DWORD>(c.lockFrom >> 32);
            ASSERT_TRUE(LockFileEx(held, c.lockFlags | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                   static_cast<DWORD>(c.lockLength & 0xffffffffu),
                                   static_cast<DWORD>(c.lockLength >> 32), &at));
        }
        EXPECT_EQ(heldFromOpening(path), c.fromOpening);
        EXPECT_EQ(bytesLockedByAnother(path), c.bytesLocked);
        EXPECT_EQ(deletionRefusal(path), c.deletion);
        // Through a handle of its own, as the update looks.
        const HANDLE own = openFile(path, fullSharing);
        if (own != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(bytesLockedByAnother(reinterpret_cast<qintptr>(own), bytes.size()), c.bytesLocked);
            CloseHandle(own);
        }
        CloseHandle(held);
        // Let go, nothing holds it.
        EXPECT_FALSE(heldFromOpening(path));
        EXPECT_FALSE(bytesLockedByAnother(path));
        EXPECT_EQ(deletionRefusal(path), static_cast<DWORD>(ERROR_SUCCESS));
    }
}

// The look leaves no lock behind: the file's own holder can still write every byte.
TEST(FileInUseTest, TheLookAtTheLocksLeavesNone)
{
    const QString path = sandboxRoot() + QStringLiteral("/looked-at.bin");
    writeFile(path, QByteArray(100, 'a'));
    EXPECT_FALSE(bytesLockedByAnother(path));
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE writer = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, fullSharing, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const HANDLE reader = openFile(path, fullSharing);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(bytesLockedByAnother(reinterpret_cast<qintptr>(reader), 100));
    OVERLAPPED all = {};
    EXPECT_TRUE(LockFileEx(writer, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 100, 0, &all));
    CloseHandle(reader);
    CloseHandle(writer);
}
