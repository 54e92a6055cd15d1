// The package commands, run as a separate process, on a package that this test
// process holds open or locks, as another program would, and on a read-only package.
#include "PackageTest.h"
#include "support/CliSupport.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <windows.h>

#include <string>

using namespace orlabrix::test;

namespace {

const QByteArray newDocument = "<family><category GUID=\"{new}\"/></family>\n";

QString quotedName(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// A handle of this process on path with the sharing given, with the file's bytes
// locked against others where asked.
class Held
{
public:
    Held(const QString& path, DWORD sharing, bool locksBytes)
    {
        const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
        m_file =
            CreateFileW(native.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER size = {};
        OVERLAPPED at = {};
        m_held = m_file != INVALID_HANDLE_VALUE
                 && (!locksBytes
                     || (GetFileSizeEx(m_file, &size)
                         && LockFileEx(m_file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, size.LowPart,
                                       static_cast<DWORD>(size.HighPart), &at)));
    }
    ~Held()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    bool held() const { return m_held; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_held = false;
};

struct Hold
{
    const char* name;
    DWORD sharing;
    bool locksBytes;
};

constexpr DWORD fullSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

const Hold withoutDeleteSharing{"without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, false};
const Hold withoutReadSharing{"without read sharing", FILE_SHARE_WRITE | FILE_SHARE_DELETE, false};
const Hold withItsBytesLocked{"with its bytes locked", fullSharing, true};

// update-family's refusal, on standard error and in JSON.
void expectUpdateRefused(const QString& path, const QString& document, const char* reason, const QString& says)
{
    const QString line =
        QStringLiteral("could not update %1: %2; the package is unchanged").arg(quotedName(path), says);
    const CliRun text = runCli({QStringLiteral("update-family"), path, document});
    EXPECT_EQ(text.exitCode, 1) << text.ending.toStdString();
    EXPECT_EQ(text.output.toStdString(), "");
    const QString said = QStringLiteral("orlabrix: %1\n").arg(line);
    EXPECT_EQ(text.errors.toStdString(), said.toStdString());
    const CliRun json = runCli({QStringLiteral("--json"), QStringLiteral("update-family"), path, document});
    EXPECT_EQ(json.exitCode, 1) << json.ending.toStdString();
    EXPECT_EQ(json.errors.toStdString(), "");
    const QJsonObject expected{{QStringLiteral("package"), path},
                               {QStringLiteral("documentPath"), document},
                               {QStringLiteral("updated"), false},
                               {QStringLiteral("reason"), QLatin1String(reason)},
                               {QStringLiteral("error"), line}};
    EXPECT_TRUE(QJsonDocument::fromJson(json.output).object() == expected) << json.output.constData();
}

} // namespace

// Held by another program so that it cannot be read or replaced, the package is
// named as in use by update-family; let go, the update goes through.
TEST_F(PackageTest, UpdateFamilySaysThatAHeldPackageIsInUse)
{
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, newDocument);
    for (const Hold& hold : {withoutDeleteSharing, withoutReadSharing, withItsBytesLocked}) {
        SCOPED_TRACE(hold.name);
        const QString path = package({{familyParametersEntry, "<family/>"}});
        const QByteArray before = readFile(path);
        const QStringList around = entryNames(QFileInfo(path).absolutePath());
        {
            const Held held(path, hold.sharing, hold.locksBytes);
            ASSERT_TRUE(held.held());
            expectUpdateRefused(path, document, "package_in_use",
                                QStringLiteral("the package is in use by another program"));
        }
        EXPECT_TRUE(readFile(path) == before);
        EXPECT_TRUE(entryNames(QFileInfo(path).absolutePath()) == around);
        const CliRun again = runCli({QStringLiteral("update-family"), path, document});
        EXPECT_EQ(again.exitCode, 0) << again.errors.constData();
        EXPECT_EQ(orlabrix::KraZipUtils::GetFamilyParametersXml(wide(path)), newDocument.toStdString());
    }
}

// The reading commands say the same of a package that they cannot read for another
// program's hold, not the system's words for it.
TEST_F(PackageTest, ReadingCommandsSayThatAHeldPackageIsInUse)
{
    const QString path = package({{familyParametersEntry, "<f><category GUID=\"{c0ffee}\"/></f>"},
                                  {editorVersionEntry, "<v><ProjectAppName>Brix</ProjectAppName></v>"}});
    const QString inUse = QStringLiteral("the package is in use by another program");
    const QString cannotRead = QStringLiteral("orlabrix: cannot read %1: %2\n").arg(quotedName(path), inUse);
    const QString cannotBeRead = QStringLiteral("orlabrix: %1 cannot be read: %2\n").arg(quotedName(path), inUse);
    const struct
    {
        Hold hold;
        QString command;
        QString says;
    } cases[] = {
        {withoutReadSharing, QStringLiteral("category"), cannotRead},
        {withoutReadSharing, QStringLiteral("family-xml"), cannotRead},
        {withoutReadSharing, QStringLiteral("app-info"), cannotRead},
        {withoutReadSharing, QStringLiteral("check"), cannotBeRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.command + QLatin1Char(' ') + QLatin1String(c.hold.name)));
        const Held held(path, c.hold.sharing, c.hold.locksBytes);
        ASSERT_TRUE(held.held());
        const CliRun run = runCli({c.command, path});
        EXPECT_EQ(run.exitCode, 1) << run.ending.toStdString();
        EXPECT_EQ(run.output.toStdString(), "");
        EXPECT_EQ(run.errors.toStdString(), c.says.toStdString());
    }
    // Held without delete sharing, it reads as ever.
    const Held held(path, withoutDeleteSharing.sharing, false);
    ASSERT_TRUE(held.held());
    const CliRun category = runCli({QStringLiteral("category"), path});
    EXPECT_EQ(category.exitCode, 0) << category.errors.constData();
    EXPECT_EQ(category.output.toStdString(), "{c0ffee}\n");
}

// attrib +r: the update refuses the package and leaves it as it was.
TEST_F(PackageTest, UpdateFamilyRefusesAReadOnlyPackage)
{
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, newDocument);
    const QString path = package({{familyParametersEntry, "<family/>"}});
    const QByteArray before = readFile(path);
    const QStringList around = entryNames(QFileInfo(path).absolutePath());
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    ASSERT_TRUE(SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_READONLY));
    expectUpdateRefused(path, document, "read_only", QStringLiteral("read-only"));
    EXPECT_TRUE(readFile(path) == before);
    EXPECT_TRUE(entryNames(QFileInfo(path).absolutePath()) == around);
    EXPECT_TRUE(GetFileAttributesW(native.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL));
}
