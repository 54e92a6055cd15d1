// A reading call extracts no document beyond its size limit, whether the package
// says so honestly or its header lies.
#include "PackageTest.h"

#include <orlabrix/KraZipUtils.h>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// A family parameters document of 260 MiB of blanks after its category element,
// written by Python's zipfile a block at a time (about 260 KB on disk).
QString honestlyHugePackage()
{
    static const char script[] =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    with z.open('CustomData/FamilyParameters.xml', 'w', force_zip64=True) as f:\n"
        "        f.write(b'<f><category GUID=\"x\"/>')\n"
        "        block = b' ' * (1 << 20)\n"
        "        for i in range(260):\n"
        "            f.write(block)\n"
        "        f.write(b'</f>')\n";
    const QString path = sandboxRoot() + QStringLiteral("/huge.zip");
    QByteArray errors;
    EXPECT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path}, nullptr,
                         &errors),
              0)
        << errors.constData();
    return path;
}

} // namespace

TEST_F(PackageTest, DocumentsBeyondTheSizeLimitAreRefused)
{
    const struct
    {
        const char* label;
        QString path;
    } cases[] = {
        {"declared as 260 MiB", honestlyHugePackage()},
        {"declared as 100 bytes, inflating to 2 MiB", dataFile("lying-size.zip")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring path = wide(c.path);
        EXPECT_EQ(KraZipUtils::GetCategoryGuid(path), std::wstring());
        EXPECT_TRUE(KraZipUtils::GetFamilyParametersXml(path).empty());
        expectNoTemporaryFolder();
#if !defined(Q_OS_WIN)
        // With files limited to 1 MiB, writing past the bound would end the process.
        // (Windows has no such limit, and the host's bash cannot start a Windows program.)
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral("bash"),
                             {QStringLiteral("-c"), QStringLiteral("ulimit -f 1024 && exec \"$0\" category \"$1\""),
                              QStringLiteral(ORLABRIX_CLI_PATH), c.path},
                             &output, &errors),
                  1)
            << errors.constData();
        EXPECT_EQ(output, QByteArray());
#endif
        expectNoTemporaryFolder();
    }
}
