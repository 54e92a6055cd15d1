// The package commands of the orlabrix program, run as a separate process.
#include "PackageTest.h"
#include "support/CliSupport.h"
#include "support/RequiredProgram.h"

#include <orlabrix/KraZipUtils.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>

using namespace orlabrix::test;

// Runs the command line program as a child process on packages built in a sandbox or kept as
// fixtures, and checks its exit code, standard output and standard error. Reading commands must
// print the result, and update-family must swap the document inside the package or leave the
// package as it was. The tests are largely tables of cases: a loop runs the program on each row
// and compares what came back. Exit code 0 means success, 1 a failed operation with a one-line
// cause, and 2 a command line that cannot be used. With --json, a failure that the command reports
// is told on standard output, and standard error stays empty.
TEST_F(PackageTest, PackageCommandsPrintWhatTheOperationsGive)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // The document has CRLF line ends and a GUID with spaces around it, so one package shows two
    // different treatments. The category command trims the value to {c0ffee}, while family-xml
    // drops the carriage returns and leaves the spaces inside the attribute alone.
    const QString good =
        package({{familyParametersEntry, "<?xml version=\"1.0\"?>\r\n<f><category GUID=\" {c0ffee} \"/></f>\r\n"},
                 {editorVersionEntry,
                  "<v><ProjectAppName>Brix Studio</ProjectAppName><ProjectAppVersion>3.2"
                  "</ProjectAppVersion><ComponentEditorVersion>1.4</ComponentEditorVersion></v>"}});
    // This package has a single version field. The app-info command still succeeds and prints all
    // three labels, two of them with nothing after the colon. It is also the case of a package
    // without a family document, on which family-xml must fail.
    const QString versionOnly = packageWith(editorVersionEntry, "<v><ProjectAppVersion>7</ProjectAppVersion></v>");
    // One package serves two failures: its family document has no category element, and it has no
    // editor version entry for app-info to read.
    const QString noEditor = packageWith(familyParametersEntry, "<f/>");
    const QString missing = sandboxRoot() + QStringLiteral("/missing.zip");
    struct Case
    {
        QStringList arguments;
        // 0 when the result was printed, 1 when the package could not give it, 2 when the number
        // of arguments is wrong, as with no package or two of them.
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
    const QString programData = appLocalDataFolder(QStringLiteral("orlabrix"));
    for (const Case& c : cases) {
        const QString label = c.arguments.join(QLatin1Char(' '));
        SCOPED_TRACE(qPrintable(label));
        QByteArray output;
        QByteArray errors;
        // The output is compared on failures too: a command that fails must leave standard output
        // empty, so that a script never takes half a result for a whole one.
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), c.arguments, &output, &errors), c.exitCode);
        EXPECT_EQ(output, c.output);
        if (c.exitCode == 0) {
            EXPECT_EQ(errors, QByteArray());
        } else {
            EXPECT_TRUE(errors.startsWith("orlabrix: ")) << errors.constData();
            // The limit of one line holds for exit code 1 alone. A usage error may add a second
            // line that points to the help, as the test of a package named like an option shows.
            if (c.exitCode == 1) {
                EXPECT_EQ(errors.count('\n'), 1) << errors.constData();
            }
        }
        // Checked after every case, not once at the end, so that a temporary folder left behind is
        // reported under the trace of the command that left it. Failed extractions must clean up
        // as well.
        expectNoTemporaryFolder(programData);
    }
}

// The sample package that the demo packs with Info-ZIP zip.
TEST_F(PackageTest, SamplePackageReadsAsTheDemoShowsIt)
{
    ORLABRIX_REQUIRE_PROGRAM("zip");
    const QString source = sampleFolder();
    const QString zipPath = infoZipPackage();
    QByteArray output;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("category"), zipPath}, &output), 0);
    EXPECT_EQ(output, QByteArray("{3f2c9a1e-7b4d-4e8a-9c1f-52d0e6a4b719}\n"));
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("family-xml"), zipPath}, &output), 0);
    // The expected bytes come from the file that went into the package, so editing the sample
    // document needs no change here. Since the command drops carriage returns, the comparison
    // holds only while that file is stored with plain LF line ends.
    EXPECT_EQ(output, readFile(source + QStringLiteral("/CustomData/FamilyParameters.xml")));
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("app-info"), zipPath}, &output), 0);
    EXPECT_EQ(output, QByteArray("project-app-name: Brix Studio\nproject-app-version: 3.2.1\n"
                                 "component-editor-version: 1.4.0\n"));
}

// The rows run in order on one package. The first replaces {old} with {new}, the later rows must
// not touch the package again, and the closing category call proves that {new} survived all the
// failures.
TEST_F(PackageTest, UpdateFamilyReplacesTheDocumentOrSaysWhyNot)
{
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, "<family><category GUID=\"{new}\"/></family>\n");
    const QString good = package({{familyParametersEntry, "<family><category GUID=\"{old}\"/></family>"},
                                  {QStringLiteral("Model/bracket.obj"), "v 0 0 0\n"}});
    const QString notZip = sandboxRoot() + QStringLiteral("/packages/not-a-zip.zip");
    // The fixture is copied into the sandbox first, because update-family is a command that writes
    // to the package it is given, and the shared data folder must stay as it is.
    writeFile(notZip, readFile(dataFile("not-a-zip.zip")));
    const QString missing = sandboxRoot() + QStringLiteral("/packages/missing.zip");
    const QString update = QStringLiteral("update-family");
    struct Case
    {
        QStringList arguments;
        int exitCode;
        // A piece of the expected error line. It is empty for exit codes 0 and 2; for code 2 the
        // contains check then passes on any text, and only the prefix and the exit code count.
        const char* says;
    };
    const Case cases[] = {
        {{update, good, document}, 0, ""},
        {{update, missing, document}, 1, "no package file; the package is unchanged"},
        {{update, good, missing}, 1, "no document file: '"},
        {{update, good, sandboxRoot()}, 1, "the document is not a regular file: '"},
        {{update, notZip, document}, 1, ": not a zip archive; the package is unchanged"},
        {{update, good}, 2, ""},
        {{update, good, document, document}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        // Taken before the run, so that a failed update can be compared byte for byte. For the
        // missing package it is empty, and reading that path after the run must again give
        // nothing.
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
        // A usage error is left out here, since it may take more than one line. A success is left
        // out because the package is meant to change.
        if (c.exitCode == 1) {
            EXPECT_EQ(errors.count('\n'), 1) << errors.constData();
            EXPECT_EQ(readFile(c.arguments.value(1)), before);
        }
    }
    QByteArray output;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("category"), good}, &output), 0);
    EXPECT_EQ(output, QByteArray("{new}\n"));
    // After one success and several failures, no name in the form of a braced UUID may remain in
    // the folder of the packages: an update must clear away its working files whichever way it
    // ends.
    EXPECT_EQ(bracedUuidNames(sandboxRoot() + QStringLiteral("/packages")), QStringList());
}

// The operations say only "nothing"; the commands look at the file, the archive, the
// entry and the data folder, and name the cause and the path in one line.
TEST_F(PackageTest, PackageCommandsNameTheCauseOfAFailure)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // Each of these packages is sound as an archive and lacks just one thing: the category
    // element, both documents, any content, or the known version fields. The command therefore has
    // to look inside to name the cause.
    const QString noCategory = packageWith(familyParametersEntry, "<family><name>bracket</name></family>");
    const QString noDocuments = packageWith(QStringLiteral("Model/bracket.obj"), "v 0 0 0\n");
    const QString emptyDocument = packageWith(familyParametersEntry, "");
    const QString noVersions = packageWith(editorVersionEntry, "<v><Other>1</Other></v>");
    // One byte more than a document may be.
    const QString oversized = packageWith(familyParametersEntry, QByteArray(256 * 1024 * 1024 + 1, ' '));
    const QString missing = sandboxRoot() + QStringLiteral("/missing.zip");
    const QString dangling = sandboxRoot() + QStringLiteral("/dangling.zip");
#if !defined(Q_OS_WIN) // QFile::link makes a shell shortcut on Windows, and wine makes no symbolic links
    // The target is never created. A plain existence check follows the link and reports nothing
    // there, so the program must look at the link itself to tell this case from a path that does
    // not exist.
    ASSERT_TRUE(QFile::link(missing, dangling));
#endif
    const QString folder = sandboxRoot();
    const QString notZip = dataFile("not-a-zip.zip");
    const QString truncated = dataFile("truncated.zip");
    const QString crc = dataFile("crc-mismatch.zip");
    const QString link = dataFile("symlink-family-parameters.zip");
    struct Case
    {
        const char* command;
        QString package;
        // Here the full line is expected, not a piece of it, so any change to a message of the
        // program has to be repeated in this table.
        QString says; // the whole line after "orlabrix: "
    };
    const auto q = [](const QString& path) -> QString { return QLatin1Char('\'') + path + QLatin1Char('\''); };
    // The same package can give different lines: without either document, category and family-xml
    // miss FamilyParameters.xml, while app-info misses component_editor_version.xml. The empty
    // path ends with code 1 and not 2, because an empty argument still counts as a given one.
    const Case cases[] = {
        {"category", missing, q(missing) + QStringLiteral(" does not exist")},
        {"family-xml", missing, q(missing) + QStringLiteral(" does not exist")},
        {"app-info", missing, q(missing) + QStringLiteral(" does not exist")},
#if !defined(Q_OS_WIN)
        {"category", dangling, q(dangling) + QStringLiteral(" is a link to nothing")},
#endif
        {"category", folder, q(folder) + QStringLiteral(" is a folder, not a package")},
        {"category", QString(), QStringLiteral("the package path is empty")},
        {"category", notZip, q(notZip) + QStringLiteral(" is not a zip archive")},
        {"app-info", dataFile("empty.zip"), q(dataFile("empty.zip")) + QStringLiteral(" is not a zip archive")},
        {"family-xml", truncated, q(truncated) + QStringLiteral(" is a damaged zip archive")},
        {"app-info", dataFile("junk-in-front.zip"),
         q(dataFile("junk-in-front.zip"))
             + QStringLiteral(" has 62 bytes before its zip archive that the archive's "
                              "offsets leave out (data put in front without moving "
                              "them), so it cannot be opened as it is")},
        {"category", dataFile("two-directories.zip"),
         q(dataFile("two-directories.zip"))
             + QStringLiteral(" is a damaged zip archive: it holds a second central directory, which the zip library "
                              "reads instead of the one other tools read, so that readers see different packages")},
        {"category", noDocuments, q(noDocuments) + QStringLiteral(" holds no CustomData/FamilyParameters.xml")},
        {"family-xml", noDocuments, q(noDocuments) + QStringLiteral(" holds no CustomData/FamilyParameters.xml")},
        {"app-info", noDocuments, q(noDocuments) + QStringLiteral(" holds no CustomData/component_editor_version.xml")},
        {"category", noCategory,
         q(noCategory) + QStringLiteral(": CustomData/FamilyParameters.xml has no category element with a GUID")},
        {"category", crc,
         q(crc)
             + QStringLiteral(": CustomData/FamilyParameters.xml cannot be extracted (damaged, or not a "
                              "plain file)")},
        {"category", link,
         q(link)
             + QStringLiteral(": CustomData/FamilyParameters.xml cannot be extracted (damaged, or not a "
                              "plain file)")},
        {"category", oversized,
         q(oversized)
             + QStringLiteral(": CustomData/FamilyParameters.xml is 268435457 bytes, more than the "
                              "268435456 bytes (256 MiB) that a document may be")},
        {"family-xml", oversized,
         q(oversized)
             + QStringLiteral(": CustomData/FamilyParameters.xml is 268435457 bytes, more than the "
                              "268435456 bytes (256 MiB) that a document may be")},
        {"family-xml", emptyDocument,
         q(emptyDocument) + QStringLiteral(": CustomData/FamilyParameters.xml is empty or cannot be extracted")},
        {"app-info", noVersions,
         q(noVersions)
             + QStringLiteral(": CustomData/component_editor_version.xml cannot be extracted or names "
                              "no ProjectAppName, ProjectAppVersion or ComponentEditorVersion")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.package.toStdString());
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QLatin1String(c.command), c.package}, &output,
                             &errors),
                  1);
        EXPECT_EQ(output, QByteArray());
        // Comparing the whole of standard error also proves that nothing else was written, such as
        // a warning from a library or a second line.
        EXPECT_EQ(QString::fromUtf8(errors), QStringLiteral("orlabrix: %1\n").arg(c.says)) << errors.constData();
    }
}

// Where the extraction must go cannot take it: a file stands where a folder above the
// application data folder should be, which holds even for root.
TEST_F(PackageTest, AnUnwritableDataFolderIsNamed)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString good = packageWith(familyParametersEntry, "<f><category GUID=\"{c0ffee}\"/></f>");
    const QString blocker = sandboxRoot() + QStringLiteral("/blocked");
    writeFile(blocker, "a file, not a folder");
    // Starts from the environment of the test and changes one variable, so that whatever else the
    // program needs in order to start, such as its search paths, is still there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#if defined(Q_OS_WIN)
    // On Windows the test hands over a profile folder, and the data folder is expected below its
    // AppData/Local.
    environment.insert(QStringLiteral("ORLABRIX_TEST_PROFILE"), QDir::toNativeSeparators(blocker));
    const QString dataFolder = blocker + QStringLiteral("/AppData/Local/OrlaBrix/orlabrix");
#else
    // Qt takes XDG_DATA_HOME as the base of the data folder and appends the organization and the
    // application. With the sandbox at /tmp/s, the program would have to create
    // /tmp/s/blocked/share/OrlaBrix/orlabrix, which is impossible while /tmp/s/blocked is a file.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), blocker + QStringLiteral("/share"));
    const QString dataFolder = blocker + QStringLiteral("/share/OrlaBrix/orlabrix");
#endif
    // The package itself is good and holds a category, so the data folder is the only thing left
    // to blame. Both commands read the same document and must give the same line.
    for (const char* command : {"category", "family-xml"}) {
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgramWithEnvironment(environment, QStringLiteral(ORLABRIX_CLI_PATH),
                                            {QLatin1String(command), good}, &output, &errors),
                  1)
            << command;
        EXPECT_EQ(output, QByteArray());
        // The message shows the path with the separators of the platform, so the expected path,
        // built with forward slashes, is converted before it is put in.
        EXPECT_EQ(QString::fromUtf8(errors), QStringLiteral("orlabrix: the application data folder '%1', where the "
                                                            "document is extracted, cannot be written\n")
                                                 .arg(QDir::toNativeSeparators(dataFolder)));
    }
}

// A package whose name starts with "-" is read after "--".
TEST_F(PackageTest, APackageNamedLikeAnOption)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString good = packageWith(familyParametersEntry, "<f><category GUID=\"{c0ffee}\"/></f>");
    const QString folder = QFileInfo(good).absolutePath();
    // The odd name matters only as a relative path: an absolute one starts with a slash or a drive
    // letter and cannot be taken for an option. That is why both runs below get this folder as
    // their working folder.
    ASSERT_TRUE(QFile::rename(good, folder + QStringLiteral("/-odd-name.zip")));
    QByteArray output;
    QByteArray errors;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                         {QStringLiteral("category"), QStringLiteral("--"), QStringLiteral("-odd-name.zip")}, &output,
                         &errors, folder),
              0)
        << errors.constData();
    EXPECT_EQ(output, QByteArray("{c0ffee}\n"));
    // The same name without the separator must be a usage error. Guessing that it is a file would
    // turn a mistyped option into a misleading message about a missing package.
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                         {QStringLiteral("category"), QStringLiteral("-odd-name.zip")}, &output, &errors, folder),
              2);
    EXPECT_EQ(errors, QByteArray("orlabrix: unknown option '-odd-name.zip'\nTry 'orlabrix category --help'.\n"));
}

// --json: the result fields, on failure the error beside the package; a document that
// is not UTF-8 goes as base64, so that its bytes come back exactly.
TEST_F(PackageTest, PackageCommandsAsJson)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // The literal is split before the letter e because a hex escape takes in every hex digit that
    // follows. Written in one piece, the last escape would read as \x9fe, which does not fit in a
    // char.
    const QByteArray utf8 =
        "<?xml version=\"1.0\"?>\n<f name=\"Gr\xc3\xb6\xc3\x9f"
        "e\"><category GUID=\"{c0ffee}\"/></f>\n";
    // The byte d6 opens a two-byte sequence in UTF-8, whose second byte must lie between 80 and
    // bf. Here d0 follows, so the document is not valid UTF-8 and has to go out as base64.
    const QByteArray gbk =
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<f name=\"\xd6\xd0\"><category GUID=\"{gbk}\"/></f>\n";
    const QString text = package(
        {{familyParametersEntry, utf8}, {editorVersionEntry, "<v><ProjectAppVersion>3.2</ProjectAppVersion></v>"}});
    const QString other = packageWith(familyParametersEntry, gbk);
    const QString missing = sandboxRoot() + QStringLiteral("/missing.zip");
    const QString document = sandboxRoot() + QStringLiteral("/new.xml");
    writeFile(document, "<f><category GUID=\"{new}\"/></f>");
    const auto pkg = [](const QString& path) { return QJsonObject{{QStringLiteral("package"), path}}; };
    // Takes the first object by value and returns the changed copy, so each row can extend the
    // common package field. A key found in both objects would take the value of the second.
    const auto with = [](QJsonObject object, const QJsonObject& more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            object.insert(it.key(), it.value());
        return object;
    };
    // Order matters for the package in GBK: its family-xml row must come before the update-family
    // row, which replaces that document with the new one. In the app-info row a default QJsonValue
    // is null, so an absent field is expected as a key with null, unlike the empty text of the
    // plain output.
    const struct
    {
        QStringList arguments;
        int exitCode;
        QJsonObject json;
    } cases[] = {
        {{QStringLiteral("category"), text},
         0,
         with(pkg(text), {{QStringLiteral("guid"), QStringLiteral("{c0ffee}")}})},
        {{QStringLiteral("category"), missing},
         1,
         with(pkg(missing), {{QStringLiteral("reason"), QStringLiteral("package_missing")},
                             {QStringLiteral("error"), QStringLiteral("'%1' does not exist").arg(missing)}})},
        {{QStringLiteral("family-xml"), text},
         0,
         with(pkg(text), {{QStringLiteral("document"), QString::fromUtf8(utf8)}, {QStringLiteral("base64"), false}})},
        {{QStringLiteral("family-xml"), other},
         0,
         with(pkg(other),
              {{QStringLiteral("document"), QString::fromLatin1(gbk.toBase64())}, {QStringLiteral("base64"), true}})},
        {{QStringLiteral("app-info"), text},
         0,
         with(pkg(text), {{QStringLiteral("projectAppName"), QJsonValue()},
                          {QStringLiteral("projectAppVersion"), QStringLiteral("3.2")},
                          {QStringLiteral("componentEditorVersion"), QJsonValue()}})},
        {{QStringLiteral("update-family"), other, document},
         0,
         with(pkg(other), {{QStringLiteral("documentPath"), document}, {QStringLiteral("updated"), true}})},
        {{QStringLiteral("update-family"), missing, document},
         1,
         with(pkg(missing), {{QStringLiteral("documentPath"), document},
                             {QStringLiteral("updated"), false},
                             {QStringLiteral("reason"), QStringLiteral("package_missing")},
                             {QStringLiteral("error"), QStringLiteral("could not update '%1': no package file; the "
                                                                      "package is unchanged")
                                                           .arg(missing)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), QStringList{QStringLiteral("--json")} + c.arguments,
                             &output, &errors),
                  c.exitCode);
        // Holds for the failing rows too: with --json the error is a field of the object on
        // standard output, so a caller has a single stream to parse.
        EXPECT_EQ(errors, QByteArray());
        // The object must fit on one line with one newline at its end. Line breaks inside a
        // document do not count, since JSON writes them as escapes.
        EXPECT_EQ(output.count('\n'), 1);
        // Parsed objects are compared, so the order of the keys and the spacing are free. Output
        // that does not parse gives an empty object, which equals no row, because each row holds
        // at least the package.
        EXPECT_EQ(QJsonDocument::fromJson(output).object(), c.json) << output.constData();
    }
}

// On a terminal (here a pseudo-terminal from script(1)) a large package gets a
// progress line, wiped before the command ends.
TEST_F(PackageTest, UpdateFamilyShowsProgressOnATerminal)
{
    const QString path = largePackage({{familyParametersEntry, "<old/>"}});
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, "<new/>");
    // The terminal helper takes one command line instead of a list of arguments, so the paths are
    // quoted to stay single words. The three values go into one arg call, which does not search
    // inserted text for further place markers.
    const QString command =
        QStringLiteral("'%1' update-family '%2' '%3'").arg(QStringLiteral(ORLABRIX_CLI_PATH), path, document);
    QByteArray output;
    if (!runOnTerminal(command, output))
        GTEST_SKIP()
            << "no script(1) to give the command a terminal (under wine, the host's cannot start a Windows program)";
    // The carriage return in front is part of the check: the progress line starts at the left edge
    // and is rewritten in place.
    EXPECT_TRUE(output.contains("\rorlabrix: checking")) << output.constData();
    EXPECT_TRUE(output.contains("writing") && output.contains("100%")) << output.constData();
    // The last byte must be a carriage return, which leaves the cursor at the start of the wiped
    // line for the prompt of the shell. The failure text is in hex, because control characters
    // would not show.
    EXPECT_TRUE(output.endsWith('\r')) << output.toHex().constData();
    // The library reads the package back in this process, so the update is proved by its result
    // and not only by the progress shown.
    EXPECT_EQ(orlabrix::KraZipUtils::GetFamilyParametersXml(wide(path)), "<new/>");
}

// A GUID that cannot be written out is not a success.
TEST_F(PackageTest, CategoryToAFullDeviceFails)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // Every write to this device fails as if the disk were full. It is a Linux device, so other
    // systems skip the test.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no /dev/full";
    const QString good = packageWith(familyParametersEntry, "<f><category GUID=\"{c0ffee}\"/></f>");
    // One short plain result and one JSON result. A few bytes can wait in a buffer until the
    // program flushes its output, so an error at that late point must still change the exit code.
    for (const QStringList& arguments : {QStringList{QStringLiteral("category"), good},
                                         QStringList{QStringLiteral("--json"), QStringLiteral("family-xml"), good}}) {
        QProcess process;
        // The redirection has to be set before the start, as it has no effect on a running
        // process. QProcess is used directly because standard output must go to the device instead
        // of being collected.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(ORLABRIX_CLI_PATH), arguments);
        // Stops the test if the program has not ended after 60 seconds, since the exit code says
        // nothing before that.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1) << qPrintable(arguments.join(QLatin1Char(' ')));
        // The error goes to standard error even with --json, because standard output is the very
        // thing that cannot be written.
        EXPECT_EQ(process.readAllStandardError(),
                  QByteArray("orlabrix: cannot write to standard output: No space left on device\n"));
    }
}

// A document that the readers of the package would refuse, or the package itself under
// any name, is refused unless --force is given; the line says which and where.
TEST_F(PackageTest, UpdateFamilyRefusesWhatCannotBeTheDocument)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString folder = sandboxRoot() + QStringLiteral("/packages");
    const QString path = package({{familyParametersEntry, "<family><category GUID=\"{old}\"/></family>"}});
    const QString documents = sandboxRoot() + QStringLiteral("/documents");
    const auto document = [&](const char* name, const QByteArray& bytes) {
        const QString at = documents + QLatin1Char('/') + QLatin1String(name);
        writeFile(at, bytes);
        return at;
    };
    const QString unclosed = document("unclosed.xml", "<family>\n  <category GUID=\"{x}\">\n</family>\n");
    // The two elements are 4 characters each, so the second root ends at column 8, where the
    // expected line puts the extra content.
    const QString twoRoots = document("two-roots.xml", "<a/><b/>");
    const QString empty = document("empty.xml", "");
    // This copy has the bytes of the package but is another file. It must be refused as bad XML
    // and not as the package itself, so the check for the package goes by file and not by content.
    const QString binary = document("copy.zip", readFile(path));
    // Builds a path such as packages/./../packages//name.zip, which leads to the same file though
    // the text differs. Comparing the two arguments as strings would miss it. The message repeats
    // the spelling that was given.
    const QString respelt = QFileInfo(path).path() + QStringLiteral("/./../") + QFileInfo(folder).fileName()
                            + QStringLiteral("//") + QFileInfo(path).fileName();
    const auto q = [](const QString& name) -> QString { return QLatin1Char('\'') + name + QLatin1Char('\''); };
    const QString notXml = QStringLiteral("the document is not well-formed XML: ");
    const QString itself = QStringLiteral("the document is the package itself: ");
    struct Case
    {
        QString document;
        const char* reason;
        QString says; // between "could not update 'PKG': " and "; the package is unchanged"
    };
    QVector<Case> cases = {
        {unclosed, "document_not_well_formed",
         notXml + q(unclosed) + QStringLiteral(", line 3, column 9: Opening and ending tag mismatch.")},
        {twoRoots, "document_not_well_formed",
         notXml + q(twoRoots) + QStringLiteral(", line 1, column 8: Extra content at end of document.")},
        {empty, "document_not_well_formed",
         notXml + q(empty)
             + QStringLiteral(", line 1, column 0: the document ends early, or goes beyond what the "
                              "library reads (4194304 characters a token, 1024 levels of elements)")},
        {binary, "document_not_well_formed",
         notXml + q(binary) + QStringLiteral(", line 1, column 1: Encountered incorrectly encoded content.")},
        {path, "document_is_package", itself + q(path)},
        {respelt, "document_is_package", itself + q(respelt)},
    };
#ifndef Q_OS_WIN
    // A symbolic link and a second hard link (Windows' QFile::link makes a shortcut).
    const QString linked = documents + QStringLiteral("/linked.zip");
    ASSERT_TRUE(QFile::link(path, linked));
    const QString hardLinked = documents + QStringLiteral("/hard-linked.zip");
    // QFile::link makes symbolic links, so the hard link comes from ln. It is the hardest alias to
    // notice: resolving the path gives a different name, and only the identity of the file on disk
    // shows that both are one.
    ASSERT_EQ(runProgram(QStringLiteral("ln"), {path, hardLinked}), 0);
    cases.append({linked, "document_is_package", itself + q(linked)});
    cases.append({hardLinked, "document_is_package", itself + q(hardLinked)});
#endif
    // One snapshot serves all cases, since no refused update may change the package. The list of
    // names in the folder also catches files left beside it.
    const QByteArray before = readFile(path);
    const QStringList namesBefore = entryNames(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.document));
        const CliRun text = runCli({QStringLiteral("update-family"), path, c.document});
        EXPECT_EQ(text.exitCode, 1);
        EXPECT_EQ(text.errors.toStdString(),
                  QStringLiteral("orlabrix: could not update %1: %2; the package is unchanged\n")
                      .arg(q(path), c.says)
                      .toStdString());
        const CliRun json = runCli({QStringLiteral("--json"), QStringLiteral("update-family"), path, c.document});
        EXPECT_EQ(json.exitCode, 1);
        const QJsonObject result = QJsonDocument::fromJson(json.output).object();
        EXPECT_EQ(result.value(QStringLiteral("reason")).toString(), QLatin1String(c.reason))
            << json.output.constData();
        // Compared as a JSON value and not through toBool, which would also give false if the
        // field were absent.
        EXPECT_EQ(result.value(QStringLiteral("updated")), QJsonValue(false));
        EXPECT_TRUE(readFile(path) == before);
        EXPECT_EQ(entryNames(folder), namesBefore);
    }

    // With --force the library's contract holds: any file is copied in as it is.
#ifndef Q_OS_WIN
    ASSERT_TRUE(QFile::remove(hardLinked));
#endif
    // The order gives the second pass its meaning: by then the package already holds the unclosed
    // document, and it is forced into itself as plain bytes.
    for (const QString& forced : {unclosed, path}) {
        SCOPED_TRACE(qPrintable(forced));
        // Must be read before the run. In the second pass the forced file is the package, and the
        // update rewrites it.
        QByteArray expected = readFile(forced);
        // Reading a document back drops its carriage returns, and the bytes of an archive may well
        // contain some, so they are removed from the expected value too.
        expected.replace('\r', QByteArray());
        const CliRun run = runCli({QStringLiteral("update-family"), QStringLiteral("--force"), path, forced});
        EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
        // EXPECT_TRUE on the comparison, instead of EXPECT_EQ, keeps the bytes of a whole archive
        // out of the failure message.
        EXPECT_TRUE(orlabrix::KraZipUtils::GetFamilyParametersXml(wide(path)) == expected.toStdString());
    }

    const CliRun help = runCli({QStringLiteral("update-family"), QStringLiteral("--help")});
    EXPECT_TRUE(help.output.contains("--force")) << help.output.constData();
    // In manual page source a literal hyphen is written as a backslash and a hyphen, so the option
    // is looked for in that form.
    EXPECT_TRUE(runCli({QStringLiteral("--man")}).output.contains("\\-\\-force"));
}

// A failed update says why, in one line: the library's cause and what it concerns,
// and with --json the cause's code beside the error.
TEST_F(PackageTest, UpdateFamilySaysWhyItFailed)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString packages = sandboxRoot() + QStringLiteral("/packages");
    // Copies a fixture under its own name into the sandbox, so that the updates run on files that
    // the test may lose.
    const auto copyOf = [&](const char* fixture) {
        const QString path = packages + QLatin1Char('/') + QLatin1String(fixture);
        writeFile(path, readFile(dataFile(fixture)));
        return path;
    };
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, "<family><category GUID=\"{new}\"/></family>\n");
    // Used only with documents that are refused, so it stays unchanged from row to row.
    const QString good = package({{familyParametersEntry, "<family/>"}});
    const QString missing = packages + QStringLiteral("/missing.zip");
    const QString noDocument = sandboxRoot() + QStringLiteral("/documents/missing.xml");
    const QString documentFolder = sandboxRoot() + QStringLiteral("/documents");
    const QString encrypted = copyOf("encrypted-flag.zip");
    const QString notZip = copyOf("not-a-zip.zip");
    const QString stub = copyOf("self-extracting-stub.zip");
    const QString twice = copyOf("duplicate-names.zip");
    const QString climbing = copyOf("parent-entry.zip");
    const auto q = [](const QString& name) -> QString { return QLatin1Char('\'') + name + QLatin1Char('\''); };
    // The code stands for the kind of failure, and the text adds what it concerns: a path for a
    // bad document, an entry name for a bad entry. One code can cover several causes, as
    // unsupported_entry does for encryption, an unknown method and a link.
    const struct
    {
        QString package;
        QString document;
        const char* reason;
        QString says; // between "could not update 'PKG': " and "; the package is unchanged"
    } cases[] = {
        {missing, document, "package_missing", QStringLiteral("no package file")},
        {good, noDocument, "document_missing", QStringLiteral("no document file: ") + q(noDocument)},
        {good, documentFolder, "document_not_regular_file",
         QStringLiteral("the document is not a regular file: ") + q(documentFolder)},
        {encrypted, document, "unsupported_entry",
         QStringLiteral("an entry that cannot be carried over (encrypted, of an unknown method, or a link): "
                        "'CustomData/FamilyParameters.xml'")},
        {notZip, document, "not_a_zip_archive", QStringLiteral("not a zip archive")},
        {stub, document, "leading_bytes", QStringLiteral("bytes before the first entry (a self-extracting stub?)")},
        {twice, document, "duplicate_entry",
         QStringLiteral("an entry stored twice: 'CustomData/FamilyParameters.xml'")},
        {climbing, document, "unsafe_entry_name",
         QStringLiteral("an entry name that leads out of the package's folder: '../escaped.txt'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.package + QLatin1Char(' ') + c.document));
        const QByteArray before = QFileInfo(c.package).isFile() ? readFile(c.package) : QByteArray();
        // The same sentence is used for both forms of output: after the program's prefix on
        // standard error, and as the error field in JSON.
        const QString line =
            QStringLiteral("could not update %1: %2; the package is unchanged").arg(q(c.package), c.says);
        const CliRun text = runCli({QStringLiteral("update-family"), c.package, c.document});
        EXPECT_EQ(text.exitCode, 1);
        EXPECT_EQ(text.output, QByteArray());
        EXPECT_EQ(text.errors.toStdString(), QStringLiteral("orlabrix: %1\n").arg(line).toStdString());
        const CliRun json = runCli({QStringLiteral("--json"), QStringLiteral("update-family"), c.package, c.document});
        EXPECT_EQ(json.exitCode, 1);
        EXPECT_EQ(json.errors, QByteArray());
        // The whole object is compared, so a field that is added, dropped or renamed fails the
        // test, not only a wrong reason.
        EXPECT_EQ(QJsonDocument::fromJson(json.output).object(),
                  (QJsonObject{{QStringLiteral("package"), c.package},
                               {QStringLiteral("documentPath"), c.document},
                               {QStringLiteral("updated"), false},
                               {QStringLiteral("reason"), QLatin1String(c.reason)},
                               {QStringLiteral("error"), line}}))
            << json.output.constData();
        // The missing package has no earlier bytes, so the comparison is left out for it.
        if (!before.isEmpty()) {
            EXPECT_TRUE(readFile(c.package) == before);
        }
        EXPECT_EQ(bracedUuidNames(packages), QStringList());
    }

    // The help names every code that the library can give, and none that it no longer
    // gives (an archive comment is copied as stored).
    using Failure = orlabrix::KraZipUtils::UpdateFailure;
    const QByteArray help = runCli({QStringLiteral("help"), QStringLiteral("update-family")}).output;
    // Walks the enumeration by number, which works only while its values run without gaps from 1
    // to PathConflict. A new value placed after PathConflict is not reached until this bound is
    // moved.
    for (int value = 1; value <= static_cast<int>(Failure::PathConflict); ++value) {
        const auto failure = static_cast<Failure>(value);
        const char* code = orlabrix::KraZipUtils::UpdateFailureCode(failure);
        // One equality checks both directions: each code must appear in the help, except that of
        // UncarriableComment, which must not.
        EXPECT_EQ(help.contains(code), failure != Failure::UncarriableComment) << code;
    }
}
