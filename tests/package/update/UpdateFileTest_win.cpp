// What the update makes of the package file on Windows: its read-only attribute, its
// other names, its access rules, and the lock that one update holds against the next.
#include "package/PackageTest.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/Cancellation.h>

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

const QByteArray newDocument = "<family><category GUID=\"{new}\"/></family>\n";

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

class UpdateFileTest : public PackageTest
{
protected:
    void SetUp() override
    {
        m_package = package({{familyParametersEntry, "<family/>"}, {QStringLiteral("a.txt"), "a"}});
        m_before = readFile(m_package);
        m_document = sandboxRoot() + QStringLiteral("/documents/new.xml");
        writeFile(m_document, newDocument);
        m_around = entryNames(folder());
    }

    QString folder() const { return QFileInfo(m_package).absolutePath(); }

    bool update(const KraZipUtils::UpdateOptions& options = KraZipUtils::UpdateOptions())
    {
        m_report = KraZipUtils::UpdateReport();
        return KraZipUtils::UpdateFamilyParameterXml(wide(m_package), wide(m_document), options, m_report);
    }

    // The update failed for reason, naming the package, which is as it was with
    // nothing left beside it.
    void expectRefused(const char* reason, const QStringList& around) const
    {
        EXPECT_STREQ(KraZipUtils::UpdateFailureCode(m_report.failure), reason);
        EXPECT_EQ(qt(m_report.subject).toStdString(), QFileInfo(m_package).canonicalFilePath().toStdString());
        EXPECT_TRUE(readFile(m_package) == m_before);
        expectAround(around);
    }

    void expectAround(const QStringList& around) const
    {
        const QChar space = QLatin1Char(' ');
        EXPECT_EQ(entryNames(folder()).join(space).toStdString(), around.join(space).toStdString());
    }

    void expectUpdated() const
    {
        EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(m_package)), newDocument.toStdString());
    }

    QString m_package;
    QByteArray m_before;
    QString m_document;
    QStringList m_around;
    KraZipUtils::UpdateReport m_report;
};

HANDLE openForReading(const QString& path, DWORD access = GENERIC_READ)
{
    return CreateFileW(native(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD linkCountOf(const QString& path)
{
    const HANDLE file = openForReading(path, 0);
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return known ? info.nNumberOfLinks : 0;
}

// The access rules of the file at path, with their protection from inheritance, as
// the system reads them back; empty where it cannot.
QString rulesOf(const QString& path)
{
    PACL rules = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(native(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &rules,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return QString();
    LPWSTR text = nullptr;
    QString rulesText;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        rulesText = QString::fromWCharArray(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return rulesText;
}

// This process's user, as a SID string.
QString currentUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    unsigned char buffer[256];
    DWORD length = 0;
    QString user;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)) {
        LPWSTR text = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
            user = QString::fromWCharArray(text);
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return user;
}

bool setRules(const QString& path, const QString& rules)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring text = rules.toStdWString();
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const bool set = SetFileSecurityW(native(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return set;
}

// The byte that an update locks while it runs, far past any end of file.
constexpr DWORD updateLockLow = 0xfffffff0u;
constexpr DWORD updateLockHigh = 0x7fffffffu;

// Another handle on the package holding the update's lock, as another update would;
// let go, as that update would at its end, with the handle closed.
class UpdateLock
{
public:
    explicit UpdateLock(const QString& path) : m_file(openForReading(path))
    {
        OVERLAPPED at = {};
        at.Offset = updateLockLow;
        at.OffsetHigh = updateLockHigh;
        m_held = m_file != INVALID_HANDLE_VALUE
                 && LockFileEx(m_file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    }
    ~UpdateLock() { release(); }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_file == INVALID_HANDLE_VALUE)
            return;
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        m_held = false;
    }

private:
    HANDLE m_file;
    bool m_held = false;
};

} // namespace

// The replacing move would take the place of a read-only file without a word.
TEST_F(UpdateFileTest, AReadOnlyPackageIsNotReplaced)
{
    ASSERT_TRUE(SetFileAttributesW(native(m_package).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(update());
    expectRefused("read_only", m_around);
    EXPECT_TRUE(GetFileAttributesW(native(m_package).c_str()) & FILE_ATTRIBUTE_READONLY);

    ASSERT_TRUE(SetFileAttributesW(native(m_package).c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(update()) << KraZipUtils::UpdateFailureCode(m_report.failure);
    expectUpdated();
}

// Another name of the package would keep the old one: refused unless asked for, and
// then that name holds the old package and the path the new one.
TEST_F(UpdateFileTest, AHardLinkedPackageIsReplacedOnlyWhenAsked)
{
    const QString other = folder() + QStringLiteral("/other-name.zip");
    ASSERT_TRUE(CreateHardLinkW(native(other).c_str(), native(m_package).c_str(), nullptr));
    const QStringList around = entryNames(folder());
    ASSERT_EQ(linkCountOf(m_package), 2u) << "the system does not count the names of a file";

    EXPECT_FALSE(update());
    expectRefused("hard_linked", around);
    EXPECT_EQ(qt(m_report.detail).toStdString(), "2 links");
    EXPECT_TRUE(readFile(other) == m_before);

    KraZipUtils::UpdateOptions options;
    options.breakHardLinks = true;
    EXPECT_TRUE(update(options)) << KraZipUtils::UpdateFailureCode(m_report.failure);
    expectUpdated();
    EXPECT_TRUE(readFile(other) == m_before);
    EXPECT_EQ(linkCountOf(m_package), 1u);
    EXPECT_EQ(linkCountOf(other), 1u);
    expectAround(around);
}

// The new package has the old one's access rules, not those that a new file in the
// folder gets: here the user's alone, protected from the folder's, with a denial.
TEST_F(UpdateFileTest, TheNewPackageHasTheOldOnesAccessRules)
{
    const QString user = currentUser();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(setRules(m_package, QStringLiteral("D:P(D;;WD;;;WD)(A;;FA;;;%1)").arg(user)));
    const QString rules = rulesOf(m_package);
    const QString fresh = folder() + QStringLiteral("/fresh.txt");
    writeFile(fresh, "a");
    const QString freshRules = rulesOf(fresh);
    ASSERT_TRUE(QFile::remove(fresh));
    ASSERT_FALSE(rules.isEmpty());
    // Else the test could not tell the rules carried from a new file's.
    ASSERT_NE(rules.toStdString(), freshRules.toStdString());

    EXPECT_TRUE(update()) << KraZipUtils::UpdateFailureCode(m_report.failure);
    expectUpdated();
    EXPECT_EQ(rulesOf(m_package).toStdString(), rules.toStdString());
    expectAround(m_around);
}

// An update waits while another holds the package's lock, as long as it is told to
// and until the calling thread's cancellation flag is raised.
TEST_F(UpdateFileTest, AnUpdateWaitsForTheLockOfAnother)
{
    UpdateLock lock(m_package);
    ASSERT_TRUE(lock.held());

    KraZipUtils::UpdateOptions briefly;
    briefly.lockWaitMilliseconds = 200;
    EXPECT_FALSE(update(briefly));
    expectRefused("package_busy", m_around);

    // Raised from another thread once the update has said it waits.
    std::atomic<bool> stop{false};
    struct Told
    {
        std::promise<void> waiting;
        bool told = false;
    } told;
    KraZipUtils::UpdateOptions cancelled;
    cancelled.waiting = [](void* context) {
        auto* saying = static_cast<Told*>(context);
        saying->told = true;
        saying->waiting.set_value();
    };
    cancelled.waitingContext = &told;
    std::thread raiser([&stop, waiting = told.waiting.get_future()]() mutable {
        waiting.wait();
        stop = true;
    });
    Cancellation::SetCancellationFlag(&stop);
    const bool updated = update(cancelled);
    Cancellation::SetCancellationFlag(nullptr);
    if (!told.told)
        told.waiting.set_value(); // the update never waited: let the thread go
    raiser.join();
    EXPECT_TRUE(told.told) << "the update did not wait";
    EXPECT_FALSE(updated);
    EXPECT_STREQ(KraZipUtils::UpdateFailureCode(m_report.failure), "cancelled");
    EXPECT_TRUE(readFile(m_package) == m_before);
    expectAround(m_around);

    // Let go while the update waits, it goes through.
    KraZipUtils::UpdateOptions patient;
    patient.waiting = [](void* context) { static_cast<UpdateLock*>(context)->release(); };
    patient.waitingContext = &lock;
    EXPECT_TRUE(update(patient)) << KraZipUtils::UpdateFailureCode(m_report.failure);
    EXPECT_FALSE(lock.held()) << "the update did not wait";
    expectUpdated();
}

// Two updates of one package: the second, started while the first writes, waits for
// it and then updates what it left; the first is not kept from its move meanwhile.
TEST_F(UpdateFileTest, ASecondUpdateWaitsForTheFirstAndTakesWhatItLeft)
{
    const QByteArray secondDocument = "<family><category GUID=\"{second}\"/></family>\n";
    const QString second = sandboxRoot() + QStringLiteral("/documents/second.xml");
    writeFile(second, secondDocument);
    struct Second
    {
        QString package;
        QString document;
        std::promise<void> waiting;
        bool started = false;
        std::thread thread;
        bool updated = false;
        KraZipUtils::UpdateReport report;
    } other;
    other.package = m_package;
    other.document = second;
    Cancellation::SetProgressObserver(
        [](void* context, int step, double) {
            auto* late = static_cast<Second*>(context);
            if (step != 1 || late->started)
                return;
            late->started = true;
            std::future<void> told = late->waiting.get_future();
            late->thread = std::thread([late] {
                KraZipUtils::UpdateOptions options;
                options.waiting = [](void* waiter) { static_cast<std::promise<void>*>(waiter)->set_value(); };
                options.waitingContext = &late->waiting;
                late->updated = KraZipUtils::UpdateFamilyParameterXml(wide(late->package), wide(late->document),
                                                                      options, late->report);
            });
            told.wait();
        },
        &other);
    const bool first = update();
    Cancellation::SetProgressObserver(nullptr, nullptr);
    ASSERT_TRUE(other.started) << "the first update never wrote";
    other.thread.join();
    EXPECT_TRUE(first) << KraZipUtils::UpdateFailureCode(m_report.failure);
    EXPECT_TRUE(other.updated) << KraZipUtils::UpdateFailureCode(other.report.failure);
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(m_package)), secondDocument.toStdString());
    expectAround(m_around);
}
