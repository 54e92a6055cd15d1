// The device id from the registry: the 32-bit view's key first, then the native one.
// The registry is the machine's, not the sandbox's; DeviceIdStore empties both keys
// around every test, and ctest runs these tests one at a time.
#include "hardware/DeviceIdStore.h"

#include <orlabrix/HardwareUtils.h>

#include <gtest/gtest.h>

#include <QSettings>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

struct RegistryCase
{
    const char* name;
    const wchar_t* wow;    // the value "guid" under the 32-bit view's key, or none
    const wchar_t* native; // the same under the native key, or none
    const wchar_t* expected;
};

void PrintTo(const RegistryCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeviceIdRegistry : public ::testing::TestWithParam<RegistryCase>
{
protected:
    DeviceIdStore store;
};

void putIfAny(DeviceIdStore& store, DeviceIdStore::View view, const wchar_t* text)
{
    if (text)
        store.put(view, QStringLiteral("guid"), QString::fromWCharArray(text));
}

} // namespace

// One process per case: the id is cached for the life of the library.
TEST_P(DeviceIdRegistry, FindsTheId)
{
    const RegistryCase& c = GetParam();
    putIfAny(store, DeviceIdStore::Wow, c.wow);
    putIfAny(store, DeviceIdStore::Native, c.native);
    EXPECT_EQ(HardwareUtils::GetDeviceId(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceIdRegistry,
    ::testing::Values(RegistryCase{"BothHoldTheFirstWins", L"{wow-id}", L"{native-id}", L"{wow-id}"},
                      RegistryCase{"OnlyTheNativeView", nullptr, L"{native-id}", L"{native-id}"},
                      RegistryCase{"OnlyTheWowView", L"{wow-id}", nullptr, L"{wow-id}"},
                      RegistryCase{"BlankFirstGivesTheSecond", L"  \t ", L"{native-id}", L"{native-id}"},
                      RegistryCase{"EmptyFirstGivesTheSecond", L"", L"{native-id}", L"{native-id}"},
                      RegistryCase{"SurroundingBlanksAreTrimmed", L"  {wow-id} \t", nullptr, L"{wow-id}"},
                      RegistryCase{"ALineBreakIsTrimmed", nullptr, L"{native-id}\r\n", L"{native-id}"},
                      RegistryCase{"UsedAsStored", L"AbC-not-a-guid", nullptr, L"AbC-not-a-guid"},
                      RegistryCase{"AnyCharacter", L"Ger\u00e4t-\u65e5", nullptr, L"Ger\u00e4t-\u65e5"},
                      RegistryCase{"NeitherHoldsIt", nullptr, nullptr, L""}),
    [](const ::testing::TestParamInfo<RegistryCase>& param) { return std::string(param.param.name); });

TEST_F(DeviceIdRegistry, AKeyWithoutTheValueGivesTheNextKeysId)
{
    store.put(DeviceIdStore::Wow, QStringLiteral("other"), QStringLiteral("{x}"));
    store.put(DeviceIdStore::Native, QStringLiteral("guid"), QStringLiteral("{native-id}"));
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{native-id}");
}

// The value name is the registry's, which ignores case.
TEST_F(DeviceIdRegistry, TheValueNameIgnoresCase)
{
    store.put(DeviceIdStore::Native, QStringLiteral("GUID"), QStringLiteral("{upper}"));
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{upper}");
}

// Qt's registry path, written with the other separator and case, reaches the same key.
TEST_F(DeviceIdRegistry, TheKeyIsTheOneTheInstallationWrites)
{
    QSettings installer(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Mirava\\Lumo\\2.0"),
                        QSettings::NativeFormat);
    installer.setValue(QStringLiteral("guid"), QStringLiteral("{installed}"));
    installer.sync();
    ASSERT_EQ(installer.status(), QSettings::NoError);
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{installed}");
}

TEST_F(DeviceIdRegistry, IsLookedUpAgainUntilFound)
{
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"");
    store.put(DeviceIdStore::Native, QStringLiteral("guid"), QStringLiteral("{late}"));
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{late}");
}

TEST_F(DeviceIdRegistry, OnceFoundItStays)
{
    store.put(DeviceIdStore::Wow, QStringLiteral("guid"), QStringLiteral("{first}"));
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{first}");
    store.remove(DeviceIdStore::Wow);
    store.put(DeviceIdStore::Native, QStringLiteral("guid"), QStringLiteral("{second}"));
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"{first}");
}

// The user's own part of the registry is not the machine's.
TEST_F(DeviceIdRegistry, TheUsersOwnKeyIsNotTheStore)
{
    QSettings user(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Mirava\\Lumo\\2.0"), QSettings::NativeFormat);
    user.setValue(QStringLiteral("guid"), QStringLiteral("{user}"));
    user.sync();
    EXPECT_EQ(HardwareUtils::GetDeviceId(), L"");
    QSettings(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE"), QSettings::NativeFormat).remove(QStringLiteral("Mirava"));
}
