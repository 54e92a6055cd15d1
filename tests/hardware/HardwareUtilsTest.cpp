#include <orlabrix/HardwareUtils.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSysInfo>

using namespace orlabrix;
using namespace orlabrix::test;

// Without a registry the store is a set of INI files in the system configuration
// folders; DeviceIdRegistryTest_win.cpp holds the same cases for the registry.
#if !defined(Q_OS_WIN)
namespace {

// Where the two key paths of the device id live below a system configuration folder.
const QString wowFile = QStringLiteral("/WOW6432NODE/Mirava/Lumo/2.0.conf");
const QString nativeFile = QStringLiteral("/Mirava/Lumo/2.0.conf");

void writeStore(const QString& folder, const QString& file, const char* content)
{
    if (content)
        writeFile(folder + file, QByteArray(content));
}

// Points XDG_CONFIG_DIRS at two folders of the sandbox, most important first.
QStringList twoSystemFolders()
{
    const QStringList folders{sandboxRoot() + QStringLiteral("/xdg-first"),
                              sandboxRoot() + QStringLiteral("/xdg-second")};
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folders.join(QLatin1Char(':'))));
    return folders;
}

struct StoreCase
{
    const char* name;
    const char* wow;    // content of the 32-bit view's file, or none
    const char* native; // content of the native view's file, or none
    const wchar_t* expected;
};

void PrintTo(const StoreCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeviceIdStore : public ::testing::TestWithParam<StoreCase>
{};

} // namespace

// One process per case: the id is cached for the life of the library.
TEST_P(DeviceIdStore, FindsTheId)
{
    const StoreCase& c = GetParam();
    writeStore(systemConfigFolder(), wowFile, c.wow);
    writeStore(systemConfigFolder(), nativeFile, c.native);
    EXPECT_EQ(HardwareUtils::GetDeviceId(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceIdStore,
    ::testing::Values(StoreCase{"BothHoldTheFirstWins", "guid={wow-id}\n", "guid={native-id}\n", L"{wow-id}"},
                      StoreCase{"OnlyTheNativeView", nullptr, "guid={native-id}\n", L"{native-id}"},
                      StoreCase{"OnlyTheWowView", "guid={wow-id}\n", nullptr, L"{wow-id}"},
                      StoreCase{"BlankFirstGivesTheSecond", "guid=\"   \"\n", "guid={native-id}\n", L"{native-id}"},
                      StoreCase{"FirstWithoutTheValue", "other={x}\n", "guid={native-id}\n", L"{native-id}"},
                      StoreCase{"SurroundingBlanksAreTrimmed", "guid=\"  {wow-id} \\t\"\n", nullptr, L"{wow-id}"},
                      StoreCase{"ALineBreakIsTrimmed", nullptr, "guid=\"{native-id}\\n\"\n", L"{native-id}"},
                      StoreCase{"UsedAsStored", "guid=AbC-not-a-guid\n", nullptr, L"AbC-not-a-guid"},
                      StoreCase{"TheGeneralSectionIsTheTopLevel", "[General]\nguid={wow-id}\n", nullptr, L"{wow-id}"},
                      // The file is UTF-8 whatever the locale, with or without a byte order mark.
                      StoreCase{"Utf8WhateverTheLocale", "guid=Ger\xc3\xa4t-\xe6\x97\xa5\n", nullptr,
                                L"Ger\u00e4t-\u65e5"},
                      StoreCase{"AByteOrderMarkIsNotPartOfTheKey", "\xef\xbb\xbfguid={bom-id}\n", nullptr, L"{bom-id}"},
                      StoreCase{"EscapedCharacters", "guid=\\x65e5\\x672c\n", nullptr, L"\u65e5\u672c"},
                      StoreCase{"AnInvalidByteReadsAsAReplacement", "guid=caf\xe9 x\n", nullptr, L"caf\ufffd x"},
                      StoreCase{"OtherSectionsAreNotTheKey", "[Lumo]\nguid={wow-id}\n", "[x]\nguid={n}\n", L""},
                      StoreCase{"NeitherHoldsIt", nullptr, nullptr, L""}),
    [](const ::testing::TestParamInfo<StoreCase>& param) { return std::string(param.param.name); });

TEST(DeviceId, IsLookedUpAgainUntilFound)
{
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"");
    writeStore(systemConfigFolder(), nativeFile, "guid={late}\n");
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{late}");
}

TEST(DeviceId, OnceFoundItStays)
{
    writeStore(systemConfigFolder(), wowFile, "guid={first}\n");
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{first}");
    ASSERT_TRUE(QFile::remove(systemConfigFolder() + wowFile));
    writeStore(systemConfigFolder(), nativeFile, "guid={second}\n");
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{first}");
}

// The system folders in the order XDG_CONFIG_DIRS gives them; the first that holds the
// value decides.
TEST(DeviceId, SystemFoldersAreSearchedInOrder)
{
    const QStringList folders = twoSystemFolders();
    writeStore(folders.at(0), nativeFile, "other=1\n");
    writeStore(folders.at(1), nativeFile, "guid={from-second}\n");
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{from-second}");
}

TEST(DeviceId, TheEarlierSystemFolderWins)
{
    const QStringList folders = twoSystemFolders();
    writeStore(folders.at(0), nativeFile, "guid={from-first}\n");
    writeStore(folders.at(1), nativeFile, "guid={from-second}\n");
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{from-first}");
}

// A value that any user could write does not identify the machine.
TEST(DeviceId, TheUsersOwnConfigurationIsNotTheStore)
{
    const QString userConfig = homeFolder() + QStringLiteral("/.config");
    writeStore(userConfig, wowFile, "guid={user}\n");
    writeStore(userConfig, nativeFile, "guid={user}\n");
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"");
}

#endif // !Q_OS_WIN

TEST(OperationSystem, IsTheSystemsProductName)
{
    const std::wstring expected = QSysInfo::prettyProductName().toStdWString();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(HardwareUtils::GetOperationSystem(), expected);
    EXPECT_EQ(HardwareUtils::GetOperationSystem(), expected);
}

// This program has a QCoreApplication only: no screens, and no abort either.
TEST(Resolution, IsEmptyWithoutAGuiApplication)
{
    EXPECT_EQ(HardwareUtils::GetResolution(), L"");
    EXPECT_EQ(HardwareUtils::GetResolution(), L"");
}
