#include <orlabrix/PathUtils.h>

#include "support/PathUtilsTestAccess.h"
#include "support/RemovalBlock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <future>
#include <vector>

using orlabrix::PathUtils;
using orlabrix::PathUtilsTestAccess;
using namespace orlabrix::test;

namespace {

// The user's configuration folder on Linux, the local application data folder on Windows.
QString configHome()
{
    return genericConfigFolder();
}

struct CacheFolderCase
{
    const char* name;
    std::wstring (*getter)();
    const char* lastComponent;
};

void PrintTo(const CacheFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

const CacheFolderCase cacheFolders[] = {
    {"Components", &PathUtilsTestAccess::componentCacheFolder, "Components"},
    {"Thumbnails", &PathUtilsTestAccess::thumbnailCacheFolder, "Thumbnails"},
    {"EditingComponent", &PathUtilsTestAccess::componentEditingFolder, "EditingComponent"},
};

class CacheFolder : public ::testing::TestWithParam<CacheFolderCase>
{};

} // namespace

TEST(FolderLocations, BaseGettersGiveQtsLocationsAndCreateNothing)
{
    const QString generic = qt(PathUtilsTestAccess::appDataLocalFolder());
    const QString app = qt(PathUtils::GetAppDataLocalAppFolderPath());
    EXPECT_EQ(generic, configHome());
    EXPECT_EQ(app, appLocalDataFolder(QStringLiteral("orlabrix-tests")));
    EXPECT_EQ(app, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    EXPECT_NE(app, generic);
    EXPECT_FALSE(QFileInfo::exists(app));
    EXPECT_FALSE(QFileInfo::exists(generic));
}

TEST(FolderLocations, BaseGettersKeepTheirFirstAnswer)
{
    const std::wstring generic = PathUtilsTestAccess::appDataLocalFolder();
    const std::wstring app = PathUtils::GetAppDataLocalAppFolderPath();
    // Qt would answer differently now; the cached answers must not move.
#if defined(Q_OS_WIN)
    qputenv("ORLABRIX_TEST_PROFILE",
            QFile::encodeName(QDir::toNativeSeparators(sandboxRoot() + QStringLiteral("/other"))));
#else
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandboxRoot() + QStringLiteral("/other-config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandboxRoot() + QStringLiteral("/other-data")));
#endif
    ASSERT_NE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), qt(generic));
    EXPECT_EQ(PathUtilsTestAccess::appDataLocalFolder(), generic);
    EXPECT_EQ(PathUtils::GetAppDataLocalAppFolderPath(), app);
}

TEST_P(CacheFolder, FirstCallCreatesTheFolderWithItsParents)
{
    const CacheFolderCase& c = GetParam();
    ASSERT_FALSE(QFileInfo::exists(configHome() + QStringLiteral("/Mirava")));
    const QString folder = qt(c.getter());
    EXPECT_EQ(folder, configHome() + QStringLiteral("/Mirava/Brix/") + QLatin1String(c.lastComponent));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(folder.endsWith(QLatin1Char('/')));
    // Only this folder was made: the other cache folders wait for their own getters.
    EXPECT_EQ(entryNames(configHome() + QStringLiteral("/Mirava/Brix")), QStringList{QLatin1String(c.lastComponent)});
}

TEST_P(CacheFolder, LaterCallsDoNotLookAtTheDisk)
{
    const CacheFolderCase& c = GetParam();
    const std::wstring first = c.getter();
    ASSERT_TRUE(QDir(qt(first)).removeRecursively());
    EXPECT_EQ(c.getter(), first);
    EXPECT_FALSE(QFileInfo::exists(qt(first)));
}

TEST_P(CacheFolder, AFileAtThePathIsLeftAlone)
{
    const CacheFolderCase& c = GetParam();
    const QString expected = configHome() + QStringLiteral("/Mirava/Brix/") + QLatin1String(c.lastComponent);
    writeFile(expected, "not a folder");
    EXPECT_EQ(qt(c.getter()), expected);
    EXPECT_TRUE(QFileInfo(expected).isFile());
}

// The path is kept even when its folder cannot be made, and the creation is not retried.
TEST_P(CacheFolder, AFailedCreationIsNotRetried)
{
    const CacheFolderCase& c = GetParam();
    QDir().mkpath(configHome());
    std::wstring folder;
    {
        RemovalBlock block(configHome());
        ORLABRIX_REQUIRE_BLOCK(block);
        folder = c.getter();
        EXPECT_FALSE(QFileInfo::exists(qt(folder)));
    }
    EXPECT_EQ(qt(folder), configHome() + QStringLiteral("/Mirava/Brix/") + QLatin1String(c.lastComponent));
    EXPECT_EQ(c.getter(), folder);
    EXPECT_FALSE(QFileInfo::exists(qt(folder)));
}

INSTANTIATE_TEST_SUITE_P(FolderLocations, CacheFolder, ::testing::ValuesIn(cacheFolders),
                         [](const ::testing::TestParamInfo<CacheFolderCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

// The XDG rules are Linux's; Windows keeps the user's folders in its registry.
#if !defined(Q_OS_WIN)
namespace {

// HOME, XDG_CONFIG_HOME and XDG_DATA_HOME as a user may leave them. nullptr means
// unset; "@" stands for the sandbox root. Expected locations likewise, nullptr for
// a location that is unknown.
struct EnvironmentCase
{
    const char* name;
    const char* home;
    const char* configHome;
    const char* dataHome;
    const char* config;
    const char* data;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out)
{
    *out << c.name;
}

QString inSandbox(const char* value)
{
    QString text = QString::fromUtf8(value);
    if (text.startsWith(QLatin1Char('@')))
        text.replace(0, 1, sandboxRoot());
    return text;
}

void setOrUnset(const char* variable, const char* value)
{
    if (value)
        qputenv(variable, QFile::encodeName(inSandbox(value)));
    else
        qunsetenv(variable);
}

class Environment : public ::testing::TestWithParam<EnvironmentCase>
{};

} // namespace

TEST_P(Environment, LocationsFollowTheXdgRules)
{
    const EnvironmentCase& c = GetParam();
    setOrUnset("HOME", c.home);
    setOrUnset("XDG_CONFIG_HOME", c.configHome);
    setOrUnset("XDG_DATA_HOME", c.dataHome);
    const QStringList before = treeOf(sandboxRoot());

    EXPECT_EQ(qt(PathUtils::GetAppDataLocalAppFolderPath()), c.data ? inSandbox(c.data) : QString());
    // A wrong base must not reach the cache getters: they would make their folders there,
    // at the root of the file system when HOME is unset.
    const QString config = qt(PathUtilsTestAccess::appDataLocalFolder());
    ASSERT_EQ(config, c.config ? inSandbox(c.config) : QString());
    if (c.config) {
        for (const CacheFolderCase& folder : cacheFolders)
            EXPECT_TRUE(QFileInfo(qt(folder.getter())).isDir()) << folder.name;
        EXPECT_TRUE(QFileInfo(config + QStringLiteral("/Mirava/Brix/Components")).isDir());
        return;
    }
    for (const CacheFolderCase& folder : cacheFolders)
        EXPECT_EQ(folder.getter(), std::wstring()) << folder.name;
    EXPECT_EQ(treeOf(sandboxRoot()), before);

    // An unknown location is not kept: once HOME is known, so are the folders.
    qputenv("HOME", QFile::encodeName(homeFolder()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(qt(PathUtilsTestAccess::appDataLocalFolder()), configHome());
    EXPECT_EQ(qt(PathUtils::GetAppDataLocalAppFolderPath()),
              homeFolder() + QStringLiteral("/.local/share/OrlaBrix/orlabrix-tests"));
    EXPECT_TRUE(QFileInfo(qt(PathUtilsTestAccess::componentCacheFolder())).isDir());
}

INSTANTIATE_TEST_SUITE_P(
    FolderLocations, Environment,
    ::testing::Values(EnvironmentCase{"NoHome", nullptr, nullptr, nullptr, nullptr, nullptr},
                      EnvironmentCase{"EmptyHome", "", "", "", nullptr, nullptr},
                      EnvironmentCase{"RelativeHome", "home", nullptr, nullptr, nullptr, nullptr},
                      EnvironmentCase{"RelativeXdgWithoutHome", nullptr, "config", "data", nullptr, nullptr},
                      EnvironmentCase{"RelativeXdgIsIgnored", "@/home", "config", "./data", "@/home/.config",
                                      "@/home/.local/share/OrlaBrix/orlabrix-tests"},
                      EnvironmentCase{"AbsoluteXdgWithoutHome", nullptr, "@/xdg-config", "@/xdg-data", "@/xdg-config",
                                      "@/xdg-data/OrlaBrix/orlabrix-tests"},
                      EnvironmentCase{"AbsoluteXdgWithRelativeHome", "home", "@/xdg-config", "@/xdg-data",
                                      "@/xdg-config", "@/xdg-data/OrlaBrix/orlabrix-tests"}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& testCase) { return std::string(testCase.param.name); });

// Qt's test mode keeps the folders below HOME/.qttest, whatever the XDG variables say;
// without HOME they are unknown there too.
TEST(FolderLocations, QtsTestModeStaysBelowHome)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("XDG_CONFIG_HOME", "relative-config");
    EXPECT_EQ(qt(PathUtilsTestAccess::appDataLocalFolder()), homeFolder() + QStringLiteral("/.qttest/config"));
    qunsetenv("HOME");
    EXPECT_EQ(PathUtils::GetAppDataLocalAppFolderPath(), std::wstring());
}

#else
// Qt's test mode keeps the folders below the local application data folder's qttest.
TEST(FolderLocations, QtsTestModeStaysBelowTheLocalApplicationData)
{
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_EQ(qt(PathUtilsTestAccess::appDataLocalFolder()), genericConfigFolder() + QStringLiteral("/qttest"));
    EXPECT_EQ(qt(PathUtils::GetAppDataLocalAppFolderPath()),
              genericConfigFolder() + QStringLiteral("/qttest/OrlaBrix/orlabrix-tests"));
}
#endif

TEST(FolderLocations, CacheFoldersShareTheGenericBase)
{
    const QString base = qt(PathUtilsTestAccess::appDataLocalFolder());
    for (const CacheFolderCase& c : cacheFolders) {
        const QString folder = qt(c.getter());
        EXPECT_EQ(QFileInfo(folder).path(), base + QStringLiteral("/Mirava/Brix"));
        EXPECT_EQ(QFileInfo(folder).fileName(), QLatin1String(c.lastComponent));
    }
}

TEST(FolderLocations, ConcurrentFirstCallsAgree)
{
    std::vector<std::future<std::wstring>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, &PathUtilsTestAccess::componentCacheFolder));
    const std::wstring expected = wide(configHome() + QStringLiteral("/Mirava/Brix/Components"));
    for (auto& call : calls)
        EXPECT_EQ(call.get(), expected);
    EXPECT_TRUE(QFileInfo(qt(expected)).isDir());
}
