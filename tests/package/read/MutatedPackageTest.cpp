// Damaged packages: every reading operation must come back (no crash, no hang, nothing
// that the sanitizers object to), leave no temporary folder and write nothing outside
// it. The damage is seeded, so a failure can be replayed.
#include "package/PackageTest.h"

#include <orlabrix/KraZipUtils.h>

#include <QFile>

#include <random>

using namespace orlabrix;
using namespace orlabrix::test;

TEST_F(PackageTest, DamagedPackagesAreReadSafely)
{
    const QByteArray sources[] = {readFile(dataFile("python-deflated.zip")), readFile(dataFile("python-stored.zip")),
                                  readFile(dataFile("python-data-descriptor.zip"))};
    const QString damaged = sandboxRoot() + QStringLiteral("/damaged.zip");
    // One sound read first, so that the application data folder exists before the
    // whole sandbox is taken as the picture that must not change.
    writeFile(damaged, sources[0]);
    ASSERT_FALSE(KraZipUtils::GetCategoryGuid(wide(damaged)).empty());
    const QStringList sandboxBefore = treeOf(sandboxRoot());
    std::mt19937 random(20261222);

    for (int round = 0; round < 240; ++round) {
        QByteArray bytes = sources[round % 3];
        ASSERT_FALSE(bytes.isEmpty());
        std::uniform_int_distribution<int> position(0, static_cast<int>(bytes.size()) - 1);
        std::uniform_int_distribution<int> value(0, 255);
        // A few bytes overwritten, sometimes the end cut off as well.
        const int changes = 1 + round % 8;
        for (int i = 0; i < changes; ++i)
            bytes[position(random)] = static_cast<char>(value(random));
        if (round % 5 == 4)
            bytes.truncate(position(random));
        writeFile(damaged, bytes);

        const std::wstring path = wide(damaged);
        std::wstring name, version, editor;
        KraZipUtils::GetCategoryGuid(path);
        KraZipUtils::GetFamilyParametersXml(path);
        KraZipUtils::GetProjectAppInfo(path, name, version, editor);
        expectNoTemporaryFolder();
        ASSERT_FALSE(HasFailure()) << "round " << round;
    }
    EXPECT_EQ(treeOf(sandboxRoot()), sandboxBefore);
}
