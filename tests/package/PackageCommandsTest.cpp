// The package commands of the orlabrix program, run as a separate process.
#include "PackageTest.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QFileInfo>

using namespace orlabrix::test;

TEST_F(PackageTest, PackageCommandsPrintWhatTheOperationsGive)
{
    const QString good = package(
        {{familyParametersEntry, "<?xml version=\"1.0\"?>\r\n<f><category GUID=\" {c0ffee} \"/></f>\r\n"},
         {editorVersionEntry, "<v><ProjectAppName>Brix Studio</ProjectAppName><ProjectAppVersion>3.2"
                              "</ProjectAppVersion><ComponentEditorVersion>1.4</ComponentEditorVersion></v>"}});
    const QString versionOnly = packageWith(editorVersionEntry, "<v><ProjectAppVersion>7</ProjectAppVersion></v>");
    const QString noEditor = packageWith(familyParametersEntry, "<f/>");
    const QString missing = sandboxRoot() + QStringLiteral("/missing.zip");
    struct Case
    {
        QStringList arguments;
        int exitCode;
        QByteArray output;
    };
    const Case cases[] = {
        {{QStringLiteral("category"), good}, 0, "{c0ffee}\n"},
        {{QStringLiteral("family-xml"), good}, 0, "<?xml version=\"1.0\"?>\n<f><category GUID=\" {c0ffee} \"/></f>\n"},
        {{QStringLiteral("app-info"), good},
         0,
         "project-app-name: Brix Studio\nproject-app-version: 3.2\ncomponent-editor-version: 1.4\n"},
        {{QStringLiteral("app-info"), versionOnly},
         0,
         "project-app-name: \nproject-app-version: 7\ncomponent-editor-version: \n"},
        {{QStringLiteral("category"), noEditor}, 1, ""},
        {{QStringLiteral("category"), missing}, 1, ""},
        {{QStringLiteral("family-xml"), dataFile("not-a-zip.zip")}, 1, ""},
        {{QStringLiteral("family-xml"), versionOnly}, 1, ""},
        {{QStringLiteral("app-info"), noEditor}, 1, ""},
        {{QStringLiteral("app-info"), missing}, 1, ""},
        {{QStringLiteral("category")}, 2, ""},
        {{QStringLiteral("family-xml"), good, good}, 2, ""},
    };
    // The program's own application local data folder.
    const QString programData = homeFolder() + QStringLiteral("/.local/share/OrlaBrix/orlabrix");
    for (const Case& c : cases) {
        const QString label = c.arguments.join(QLatin1Char(' '));
        SCOPED_TRACE(qPrintable(label));
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), c.arguments, &output, &errors), c.exitCode);
        EXPECT_EQ(output, c.output);
        if (c.exitCode == 0) {
            EXPECT_EQ(errors, QByteArray());
        } else {
            EXPECT_TRUE(errors.startsWith("orlabrix: ")) << errors.constData();
            if (c.exitCode == 1) {
                EXPECT_EQ(errors.count('\n'), 1) << errors.constData();
            }
        }
        expectNoTemporaryFolder(programData);
    }
}

// The sample package that the demo packs with Info-ZIP zip.
TEST_F(PackageTest, SamplePackageReadsAsTheDemoShowsIt)
{
    const QString source = QStringLiteral(ORLABRIX_TEST_DATA_DIR "/../../examples/sample-package");
    const QString zipPath = sandboxRoot() + QStringLiteral("/sample.zip");
    ASSERT_EQ(runProgram(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-X"),
                                                 zipPath, QStringLiteral(".")},
                         nullptr, nullptr, source),
              0);
    QByteArray output;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("category"), zipPath}, &output), 0);
    EXPECT_EQ(output, QByteArray("{3f2c9a1e-7b4d-4e8a-9c1f-52d0e6a4b719}\n"));
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("family-xml"), zipPath}, &output), 0);
    EXPECT_EQ(output, readFile(source + QStringLiteral("/CustomData/FamilyParameters.xml")));
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("app-info"), zipPath}, &output), 0);
    EXPECT_EQ(output, QByteArray("project-app-name: Brix Studio\nproject-app-version: 3.2.1\n"
                                 "component-editor-version: 1.4.0\n"));
}

TEST_F(PackageTest, UpdateFamilyReplacesTheDocumentOrSaysWhyNot)
{
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, "<family><category GUID=\"{new}\"/></family>\n");
    const QString good = package({{familyParametersEntry, "<family><category GUID=\"{old}\"/></family>"},
                                  {QStringLiteral("Model/bracket.obj"), "v 0 0 0\n"}});
    const QString notZip = sandboxRoot() + QStringLiteral("/packages/not-a-zip.zip");
    writeFile(notZip, readFile(dataFile("not-a-zip.zip")));
    const QString missing = sandboxRoot() + QStringLiteral("/packages/missing.zip");
    const QString update = QStringLiteral("update-family");
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{update, good, document}, 0, ""},
        {{update, missing, document}, 1, "no package file at"},
        {{update, good, missing}, 1, "no document file at"},
        {{update, good, sandboxRoot()}, 1, "no document file at"},
        {{update, notZip, document}, 1, "the package is unchanged"},
        {{update, good}, 2, ""},
        {{update, good, document, document}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        const QByteArray before = QFileInfo(c.arguments.value(1)).isFile() ? readFile(c.arguments.value(1)) : "";
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), c.arguments, &output, &errors), c.exitCode);
        EXPECT_EQ(output, QByteArray());
        if (c.exitCode == 0) {
            EXPECT_EQ(errors, QByteArray());
        } else {
            EXPECT_TRUE(errors.startsWith("orlabrix: ")) << errors.constData();
            EXPECT_TRUE(errors.contains(c.says)) << errors.constData();
        }
        if (c.exitCode == 1) {
            EXPECT_EQ(errors.count('\n'), 1) << errors.constData();
            EXPECT_EQ(readFile(c.arguments.value(1)), before);
        }
    }
    QByteArray output;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("category"), good}, &output), 0);
    EXPECT_EQ(output, QByteArray("{new}\n"));
    EXPECT_EQ(bracedUuidNames(sandboxRoot() + QStringLiteral("/packages")), QStringList());
}

// On a terminal (here a pseudo-terminal from script(1)) a large package gets a
// progress line, wiped before the command ends.
TEST_F(PackageTest, UpdateFamilyShowsProgressOnATerminal)
{
    if (runProgram(QStringLiteral("script"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "no script(1) to give the command a terminal";
    const QString path = sandboxRoot() + QStringLiteral("/packages/large.zip");
    writeFile(path + QStringLiteral(".placeholder"));
    static const char script[] =
        "import sys, zipfile, random\n"
        "random.seed(7)\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
        "    for i in range(40):\n"
        "        z.writestr('Data/%02d.bin' % i, random.randbytes(1 << 20))\n"
        "    z.writestr('CustomData/FamilyParameters.xml', b'<old/>')\n";
    ASSERT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path}), 0);
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, "<new/>");
    const QString command = QStringLiteral("'%1' update-family '%2' '%3'")
                                .arg(QStringLiteral(ORLABRIX_CLI_PATH), path, document);
    QByteArray output;
    ASSERT_EQ(runProgram(QStringLiteral("script"),
                         {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")}, &output),
              0)
        << output.constData();
    EXPECT_TRUE(output.contains("\rorlabrix: unpacking")) << output.constData();
    EXPECT_TRUE(output.contains("writing") && output.contains("100%")) << output.constData();
    EXPECT_TRUE(output.endsWith('\r')) << output.toHex().constData();
    EXPECT_EQ(orlabrix::KraZipUtils::GetFamilyParametersXml(wide(path)), "<new/>");
}
