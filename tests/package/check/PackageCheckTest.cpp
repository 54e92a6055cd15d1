// orlabrix check, run as a separate process on the fixtures and on packages made here.
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

using namespace orlabrix::test;

namespace {

// Holds all three elements the check reports from this document, so the good case expects one line
// for each: project-app-name, project-app-version and component-editor-version. Other tests here
// show that one of the three is enough for a sound package.
const QByteArray editorVersion =
    "<v><ProjectAppName>Brix Studio</ProjectAppName><ProjectAppVersion>3.2"
    "</ProjectAppVersion><ComponentEditorVersion>1.4</ComponentEditorVersion></v>";
// The GUID keeps its braces on the way through: the check prints it as "category: {c0ffee}". The
// size of this text and of editorVersion make up the byte count that the good case expects, so
// both can change without touching that number.
const QByteArray familyParameters = "<?xml version=\"1.0\"?>\n<family><category GUID=\"{c0ffee}\"/></family>\n";

// Gives a path the way the program's messages show it. It adds the two quotes and escapes nothing,
// so a quote inside the path would stay as it is.
QString quotedPath(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// The program's own application local data folder, where the documents are extracted.
QString programData()
{
    // The name passed is that of the program under test, not of the test process, since the
    // program is what extracts there. The fixture loop looks in this folder for leftovers after
    // each run.
    return appLocalDataFolder(QStringLiteral("orlabrix"));
}

} // namespace

// Each package gives the findings of what it was made with, and its verdict last.
TEST_F(PackageTest, CheckTellsEachFixtureByItsFindings)
{
    // The packages made below need python3; the fixtures that dataFile names are ready-made
    // archives.
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // The two documents and nothing else, which is the least that passes: 2 entries, both files,
    // no folder entries.
    const QString good = package({{familyParametersEntry, familyParameters}, {editorVersionEntry, editorVersion}});
    // The end tag is misspelled. The text is 8 + 27 + 8 = 43 characters long (start tag, category
    // element, end tag), so the reported column 43 is where the wrong tag closes. The category
    // comes before the error, so its GUID is still reported and the package has one problem, not
    // two.
    const QString brokenXml = package({{familyParametersEntry, "<family><category GUID=\"{c0ffee}\"/></famly>"},
                                       {editorVersionEntry, editorVersion}});
    // Well-formed XML without a category element. The document line therefore stays "well-formed",
    // and the one problem is the category finding, with "category: none" as the fact.
    const QString noCategory =
        package({{familyParametersEntry, "<family><name>x</name></family>"}, {editorVersionEntry, editorVersion}});
    // Well-formed too, but with none of the three version elements. The expected fact line is
    // "project-app-name: " with nothing after the space, and it has to match with that trailing
    // space.
    const QString noAppInfo =
        package({{familyParametersEntry, familyParameters}, {editorVersionEntry, "<v><Other>1</Other></v>"}});
    // An ordinary file outside CustomData must add to the count, 3 entries instead of 2, and bring
    // no finding.
    const QString withData = package({{familyParametersEntry, familyParameters},
                                      {editorVersionEntry, editorVersion},
                                      {QStringLiteral("Daten/ok.txt"), "fine"}});
    // One package with what its run must give. The lines are a selection: they may come in any
    // order and among others, while the verdict is compared in full and must come last.
    struct Case
    {
        QString package;
        // Also picks the start of the verdict: "ok: " for 0, "problem: " for anything else.
        // Warnings alone leave it at 0.
        int exitCode;
        QStringList lines; // each one of the output's lines
        QString verdict;   // the last line, after the package's quoted path
    };
    // These texts are whole output lines shared by many cases, so a change to the program's
    // wording is made here once.
    const QString familyWellFormed = QStringLiteral("document: CustomData/FamilyParameters.xml: well-formed");
    const QString editorWellFormed = QStringLiteral("document: CustomData/component_editor_version.xml: well-formed");
    // Expected where the package has no such entry. It counts as a problem of its own, beside
    // whatever is wrong with the other entries.
    const QString editorMissing = QStringLiteral("document: CustomData/component_editor_version.xml: missing");
    // Follows from another finding: an entry that is damaged, encrypted, stored with an
    // unsupported method or kept as a symbolic link gets its own line first, and then its document
    // is told to be unreadable.
    const QString unreadableFamily = QStringLiteral(
        "document: CustomData/FamilyParameters.xml: unreadable: its entry does not read or extract (see above)");
    // One bad entry can count more than once. crc-mismatch.zip has 3 problems: the damaged entry,
    // the family document that it leaves unreadable, and the missing editor document.
    // lzma-document.zip has 2, since its editor document is well-formed. Bytes that belong to no
    // entry, high expansion and legacy names are warnings, so gap-before-directory.zip still ends
    // in "ok" with exit code 0. The expansion figure is a whole-number quotient: 20971520 bytes
    // from 49 give 427990 times.
    const Case cases[] =
    { {good,
       0,
       {QStringLiteral("entries: 2 (2 files, 0 folders, %1 bytes)").arg(familyParameters.size() + editorVersion.size()),
        familyWellFormed, editorWellFormed, QStringLiteral("category: {c0ffee}"),
        QStringLiteral("project-app-name: Brix Studio"), QStringLiteral("project-app-version: 3.2"),
        QStringLiteral("component-editor-version: 1.4")},
       QStringLiteral(": 2 entries checked, no problem")},
      {dataFile("python-deflated.zip"),
       0,
       {QStringLiteral("entries: 6 (4 files, 2 folders, 70321 bytes)"), familyWellFormed, editorWellFormed,
        QStringLiteral("category: {5a1d3c2e-0000-4000-8000-00000000a001}")},
       QStringLiteral(": 6 entries checked, no problem")},
      {dataFile("python-data-descriptor.zip"),
       0,
       {familyWellFormed, editorWellFormed},
       QStringLiteral(": 6 entries checked, no problem")},
      {brokenXml,
       1,
       {QStringLiteral("document: CustomData/FamilyParameters.xml: not well-formed: line 1, column 43: Opening and "
                       "ending tag mismatch."),
        QStringLiteral("category: {c0ffee}")},
       QStringLiteral(": 1 problem")},
      {noCategory,
       1,
       {familyWellFormed,
        QStringLiteral("category: 'CustomData/FamilyParameters.xml': no category element with a GUID"),
        QStringLiteral("category: none")},
       QStringLiteral(": 1 problem")},
      {noAppInfo,
       1,
       {QStringLiteral("app-info: 'CustomData/component_editor_version.xml': names no ProjectAppName, "
                       "ProjectAppVersion or ComponentEditorVersion"),
        QStringLiteral("project-app-name: ")},
       QStringLiteral(": 1 problem")},
      {dataFile("crc-mismatch.zip"),
       1,
       {QStringLiteral("damaged: 'CustomData/FamilyParameters.xml': its bytes do not match the CRC stored with them"),
        unreadableFamily, editorMissing, QStringLiteral("category: none")},
       QStringLiteral(": 3 problems")},
      {dataFile("corrupt-deflate.zip"),
       1,
       {QStringLiteral("damaged: 'CustomData/FamilyParameters.xml': its data cannot be read (truncated, or broken "
                       "compressed data)")},
       QStringLiteral(": 3 problems")},
      {dataFile("encrypted-flag.zip"),
       1,
       {QStringLiteral("method: 'CustomData/FamilyParameters.xml': encrypted with traditional PKWARE encryption, "
                       "which cannot be read without its password")},
       QStringLiteral(": 3 problems")},
      {dataFile("unknown-method.zip"),
       1,
       {QStringLiteral("method: 'CustomData/FamilyParameters.xml': compressed with method 77, which this build "
                       "cannot read")},
       QStringLiteral(": 3 problems")},
      {dataFile("lying-size.zip"),
       1,
       {QStringLiteral("damaged: 'CustomData/FamilyParameters.xml': gives more than the 100 bytes its header "
                       "declares (a zip bomb, or a false size)")},
       QStringLiteral(": 3 problems")},
      {dataFile("deflated-size-off-by-one.zip"),
       1,
       {QStringLiteral("damaged: 'CustomData/FamilyParameters.xml': gives fewer than the 115 bytes its header "
                       "declares")},
       QStringLiteral(": 3 problems")},
      {dataFile("declared-huge.zip"),
       1,
       {QStringLiteral("damaged: 'Data/huge.bin': declares 4000000000 bytes, more than deflate gives from 8 (a zip "
                       "bomb, or a false size); not read"),
        familyWellFormed},
       QStringLiteral(": 2 problems")},
      {dataFile("overlapping-bomb.zip"),
       1,
       {QStringLiteral("entries: 1000 (1000 files, 0 folders, 4194304000 bytes)"),
        QStringLiteral("overlap: 'Data/zeros-0001.bin': its data overlap those of 'Data/zeros-0000.bin', as do "
                       "those of 998 other entries, as an overlapping zip bomb is built; none is read"),
        QStringLiteral("inconsistent: 'Data/zeros-0000.bin': its local header gives another name, method, CRC or "
                       "size than the central directory: readers that go by the local headers see another entry")},
       QStringLiteral(": 4 problems")},
      {dataFile("local-name-differs.zip"),
       1,
       {QStringLiteral("inconsistent: 'CustomData/FamilyParameters.xml': its local header gives another name, "
                       "method, CRC or size than the central directory: readers that go by the local headers see "
                       "another entry"),
        familyWellFormed},
       QStringLiteral(": 1 problem")},
      {dataFile("local-crc-differs.zip"),
       1,
       {QStringLiteral("inconsistent: 'CustomData/component_editor_version.xml': its local header gives another "
                       "name, method, CRC or size than the central directory: readers that go by the local "
                       "headers see another entry")},
       QStringLiteral(": 1 problem")},
      {dataFile("local-size-differs.zip"),
       1,
       {QStringLiteral("inconsistent: 'CustomData/component_editor_version.xml': its local header gives another "
                       "name, method, CRC or size than the central directory: readers that go by the local "
                       "headers see another entry")},
       QStringLiteral(": 1 problem")},
      {dataFile("local-names-differ.zip"),
       1,
       {QStringLiteral("inconsistent: 'CustomData/FamilyParameters.xml': its local header gives another name, "
                       "method, CRC or size than the central directory: readers that go by the local headers see "
                       "another entry"),
        QStringLiteral("inconsistent: 'CustomData/component_editor_version.xml': its local header gives another "
                       "name, method, CRC or size than the central directory: readers that go by the local "
                       "headers see another entry")},
       QStringLiteral(": 2 problems")},
      {dataFile("gap-before-directory.zip"),
       0,
       {QStringLiteral("extra-bytes: 'CustomData/component_editor_version.xml': 100 bytes after it, before the "
                       "central directory, belong to no entry")},
       QStringLiteral(": 2 entries checked, no problem, 1 warning")},
      {dataFile("junk-in-front.zip"),
       1,
       {},
       QStringLiteral(" has 62 bytes before its zip archive that the archive's offsets leave out (data put in front "
                      "without moving them), so it cannot be opened as it is")},
      {dataFile("stub-in-front.zip"),
       0,
       {QStringLiteral("extra-bytes: 62 bytes before the first entry belong to no entry (a self-extracting stub, "
                       "or data put in front)")},
       QStringLiteral(": 2 entries checked, no problem, 1 warning")},
      {dataFile("gap-between-entries.zip"),
       0,
       {QStringLiteral("extra-bytes: 'CustomData/component_editor_version.xml': 100 bytes before it, after "
                       "'CustomData/FamilyParameters.xml', belong to no entry")},
       QStringLiteral(": 2 entries checked, no problem, 1 warning")},
#if !defined(Q_OS_WIN) // the prebuilt Windows libzip has no bzip2
      {dataFile("bzip2-zeros.zip"),
       0,
       {QStringLiteral("expands: 'Data/zeros.bin': expands 427990 times (20971520 bytes from 49), more than "
                       "deflate can: a reader needs that much room")},
       QStringLiteral(": 3 entries checked, no problem, 1 warning")},
      {dataFile("bzip2-bomb.zip"),
       1,
       {QStringLiteral("bomb: 'Data/zeros.bin': this entry is not read: together with those before, it expands "
                       "past 4294967296 bytes, more than 1100 times the package's size, as a zip bomb does"),
        familyWellFormed, editorWellFormed},
       QStringLiteral(": 1 problem")},
#endif
      {dataFile("lzma-document.zip"),
       1,
       {QStringLiteral("method: 'CustomData/FamilyParameters.xml': compressed with LZMA (method 14), which this "
                       "build cannot read"),
        unreadableFamily, editorWellFormed},
       QStringLiteral(": 2 problems")},
      {dataFile("deflate64-entry.zip"),
       1,
       {QStringLiteral("method: 'CustomData/FamilyParameters.xml': compressed with Deflate64 (method 9), which "
                       "this build cannot read")},
       QStringLiteral(": 2 problems")},
      {dataFile("aes-encrypted.zip"),
       1,
       {QStringLiteral("method: 'CustomData/FamilyParameters.xml': encrypted with WinZip AES-256, which cannot be "
                       "read without its password")},
       QStringLiteral(": 3 problems")},
      {dataFile("file-and-folder.zip"),
       1,
       {QStringLiteral("conflict: 'Data/part/': needs a folder where 'Data/part' needs a file: extraction and the "
                       "update cannot make both"),
        familyWellFormed, editorWellFormed},
       QStringLiteral(": 1 problem")},
      {dataFile("parent-entry.zip"),
       1,
       {QStringLiteral("unsafe: '../escaped.txt': climbs out of the folder it is extracted into through \"..\""),
        familyWellFormed},
       QStringLiteral(": 2 problems")},
      {dataFile("nested-parent-entry.zip"),
       1,
       {QStringLiteral("unsafe: 'CustomData/../../escaped.txt': climbs out of the folder it is extracted into "
                       "through \"..\"")},
       QStringLiteral(": 2 problems")},
      {dataFile("backslash-parent-entry.zip"),
       1,
       {QStringLiteral("unsafe: 'CustomData\\..\\..\\escaped.txt': climbs out of the folder it is extracted into "
                       "through \"..\"")},
       QStringLiteral(": 2 problems")},
      {dataFile("absolute-entry.zip"),
       1,
       {QStringLiteral("unsafe: '/tmp/orlabrix-absolute-entry.txt': has an absolute path")},
       QStringLiteral(": 2 problems")},
      {dataFile("drive-letter-entry.zip"),
       1,
       {QStringLiteral("unsafe: 'C:/escaped.txt': starts with a drive letter")},
       QStringLiteral(": 2 problems")},
      {dataFile("empty-name-entry.zip"),
       1,
       {QStringLiteral("unsafe: has an empty name")},
       QStringLiteral(": 2 problems")},
      {dataFile("symlink-family-parameters.zip"),
       1,
       {QStringLiteral("unsafe: 'CustomData/FamilyParameters.xml': stored as a symbolic link, which could point "
                       "anywhere"),
        unreadableFamily},
       QStringLiteral(": 3 problems")},
      {dataFile("symlink-then-write.zip"),
       1,
       {QStringLiteral("unsafe: 'outside': stored as a symbolic link, which could point anywhere"), familyWellFormed},
       QStringLiteral(": 2 problems")},
      {dataFile("legacy-name.zip"),
       1,
       {QStringLiteral("legacy-name: '\u00f2\u00f6\u00f2i.xml': stored without the UTF-8 mark as "
                       "'\\x95\\x94\\x95i.xml', so it reads as code page 437; the bytes are in a legacy code page")},
       QStringLiteral(": 1 problem, 1 warning")},
      {dataFile("unmarked-utf8-name.zip"),
       1,
       {QStringLiteral("legacy-name: 'Gr\u251c\u2562\u251c\u0192e.txt': stored without the UTF-8 mark as "
                       "'Gr\\xc3\\xb6\\xc3\\x9fe.txt', so it reads as code page 437; the bytes are UTF-8 for "
                       "'Gr\u00f6\u00dfe.txt'")},
       QStringLiteral(": 1 problem, 1 warning")},
      {dataFile("duplicate-names.zip"),
       1,
       {QStringLiteral("duplicate: 'CustomData/.//FamilyParameters.xml': lands where "
                       "'CustomData/FamilyParameters.xml' does; the library reads the first, other tools may "
                       "take the last"),
        QStringLiteral("category: {5a1d3c2e-0000-4000-8000-00000000a001}")},
       QStringLiteral(": 1 problem, 2 warnings")},
      {withData, 0, {familyWellFormed, editorWellFormed}, QStringLiteral(": 3 entries checked, no problem")},
      {dataFile("not-a-zip.zip"), 1, {}, QStringLiteral(" is not a zip archive")},
      {dataFile("empty.zip"), 1, {}, QStringLiteral(" is not a zip archive")},
      {dataFile("truncated.zip"), 1, {}, QStringLiteral(" is a damaged zip archive")},
    };
    // Every case starts the program anew, so no state carries over from one package to the next in
    // memory; what could carry over is on disk, which the end of the loop body checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.package));
        QByteArray output;
        QByteArray errors;
        // Uses EXPECT, so a wrong exit code still lets the output be compared and the remaining
        // cases run.
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), c.package}, &output, &errors),
                  c.exitCode);
        // Findings belong to standard output even when the package fails. Standard error is for
        // paths that are no package file, for failed writes and for progress on a terminal.
        EXPECT_EQ(errors, QByteArray());
        // The split below relies on this final newline. Without it removeLast would drop the
        // verdict itself, so a failure here ends the whole test, remaining cases included.
        ASSERT_TRUE(output.endsWith('\n')) << output.constData();
        // Text that ends in a newline splits into one piece too many: "a\nb\n" gives "a", "b" and
        // an empty string.
        QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
        // Drops that empty piece, so that the last element is the verdict.
        lines.removeLast();
        // The case's text brings its own separator, because the verdicts differ there: "ok:
        // 'x.zip': 2 entries checked, no problem" has a colon after the path, while "problem:
        // 'x.zip' is not a zip archive" goes on with a space.
        const QString verdict = (c.exitCode == 0 ? QStringLiteral("ok: ") : QStringLiteral("problem: "))
                                + quotedPath(c.package) + c.verdict;
        // Comparing as std::string lets a failure print both verdicts as readable text. An extra
        // line after the verdict would fail here, as it would then be the last one.
        EXPECT_EQ(lines.value(lines.size() - 1).toStdString(), verdict.toStdString()) << output.constData();
        // The list's contains compares whole lines, not parts of them, so a longer or shorter
        // finding does not match. Lines that no case names are let through; the count in the
        // verdict is what catches an extra problem.
        for (const QString& expected : c.lines)
            EXPECT_TRUE(lines.contains(expected)) << qPrintable(expected) << "\nin:\n" << output.constData();
        // Every line but the counts is a finding, a document, a fact or the verdict.
        const auto problemLines =
            lines
                .filter(
                    QRegularExpression(QStringLiteral("^(damaged|unsafe|method|inconsistent|overlap|conflict|bomb): ")))
                .size();
        // The expression lists kinds that make a package fail. Lines starting with "document: " or
        // "category: " are left out because sound packages print them too, and extra-bytes,
        // expands, legacy-name and the windows kinds are left out because they are warnings.
        if (c.exitCode == 0) {
            EXPECT_EQ(problemLines, 0);
        }
        // The documents must be cleaned up whatever the verdict was. Checking inside the loop ties
        // a leftover folder to the package named by the trace.
        expectNoTemporaryFolder(programData());
    }
}

// A package made with Info-ZIP's zip from the sample folder is sound.
TEST_F(PackageTest, CheckFindsTheSamplePackageSound)
{
    ORLABRIX_REQUIRE_PROGRAM("zip");
    // Without an argument the package is made from the sample folder; the next test passes a
    // folder of its own.
    const QString zipPath = infoZipPackage();
    QByteArray output;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), zipPath}, &output), 0);
    // The newlines on both sides make this match a complete line, not a part of a longer one.
    EXPECT_TRUE(output.contains("\ncategory: {3f2c9a1e-7b4d-4e8a-9c1f-52d0e6a4b719}\n")) << output.constData();
    // The count of 9 depends on the sample folder's content, so adding or removing a file there
    // changes this line. Matching the end also shows that no warning is added after "no problem".
    EXPECT_TRUE(
        output.endsWith(QStringLiteral("ok: %1: 9 entries checked, no problem\n").arg(quotedPath(zipPath)).toUtf8()))
        << output.constData();
}

// Info-ZIP's zip on Debian stores a UTF-8 name without the UTF-8 mark: a warning,
// which leaves the package sound.
TEST_F(PackageTest, CheckCountsALegacyNameAsAWarningOnly)
{
    ORLABRIX_REQUIRE_PROGRAM("zip");
    // A folder of its own in the sandbox, so that the oddly named file does not end up in the
    // sample that other tests pack.
    const QString source = sandboxRoot() + QStringLiteral("/source");
    // The entry names serve as relative paths here, which puts both documents into a CustomData
    // folder.
    writeFile(source + QLatin1Char('/') + familyParametersEntry, familyParameters);
    writeFile(source + QLatin1Char('/') + editorVersionEntry, editorVersion);
    // The two letters outside ASCII take two bytes each in UTF-8: c3 b6 for the first and c3 9f
    // for the second.
    writeFile(source + QStringLiteral("/Gr\u00f6\u00dfe.txt"), "x");
    const QString zipPath = infoZipPackage(source);
    QByteArray output;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), zipPath}, &output), 0);
    // Those bytes read as code page 437 give the expected characters: c3 is U+251C, b6 is U+2562
    // and 9f is U+0192. The match stops after the name, as the rest of the finding is compared in
    // full with the unmarked-utf8-name.zip fixture.
    EXPECT_TRUE(output.contains("\nlegacy-name: 'Gr\u251c\u2562\u251c\u0192e.txt': ")) << output.constData();
    // Three files were written, and the fourth entry is the CustomData folder, which zip stores as
    // an entry of its own.
    EXPECT_TRUE(output.endsWith(
        QStringLiteral("ok: %1: 4 entries checked, no problem, 1 warning\n").arg(quotedPath(zipPath)).toUtf8()))
        << output.constData();
}

// Names that Windows cannot extract are warnings with a kind each, in the text, in
// JSON and in the summary of -r, on every platform.
TEST_F(PackageTest, CheckTellsNamesThatWindowsCannotExtractByKind)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // The package gets a folder to itself, because the run with -r at the end expects to find
    // exactly one package there.
    const QString folder = sandboxRoot() + QStringLiteral("/windows");
    const QString path = folder + QStringLiteral("/names.zip");
    // Copies the made package to that folder. After the two documents, five names each break one
    // Windows rule, and the last two clash with each other. Only the second of that pair is warned
    // about, so 9 entries give 6 warnings.
    writeFile(path, readFile(package({{familyParametersEntry, familyParameters},
                                      {editorVersionEntry, editorVersion},
                                      {QStringLiteral("Model/aux.obj"), "x"},
                                      {QStringLiteral("Model/a|b"), "x"},
                                      {QStringLiteral("Model\\c"), "x"},
                                      {QStringLiteral("Model/d."), "x"},
                                      {QStringLiteral("Model/") + QString(300, QLatin1Char('e')), "x"},
                                      {QStringLiteral("Model/Part.obj"), "x"},
                                      {QStringLiteral("model/part.OBJ"), "x"}})));
    // One line for each kind, in the order of the entries. The long name is given in full as the
    // entry, then cut to its first 32 characters and "..." in the explanation. Its length of 300
    // leaves out "Model/", since the limit of 255 holds for one part of a path. The clash at the
    // end involves the folder as well: "Model" and "model" count as the same.
    const QStringList lines = {
        QStringLiteral(
            "windows-device: 'Model/aux.obj': cannot be extracted on Windows: 'aux.obj' is the device name AUX"),
        QStringLiteral("windows-character: 'Model/a|b': cannot be extracted on Windows: 'a|b' holds the character '|', "
                       "which Windows does not allow in a name"),
        QStringLiteral("windows-backslash: 'Model\\c': cannot be extracted on Windows: 'Model\\c' holds a \"\\\", "
                       "which separates folders there"),
        QStringLiteral("windows-trailing: 'Model/d.': cannot be extracted on Windows: 'd.' ends in a dot or a space, "
                       "which Windows drops"),
        QStringLiteral("windows-long: 'Model/%1': cannot be extracted on Windows: '%2...' is 300 UTF-16 code units "
                       "long, more than the 255 Windows takes")
            .arg(QString(300, QLatin1Char('e')), QString(32, QLatin1Char('e'))),
        QStringLiteral("windows-same-name: 'model/part.OBJ': cannot be extracted on Windows beside 'Model/Part.obj': "
                       "the names differ only in case or in trailing dots and spaces, so both land on one file there"),
    };
    QByteArray output;
    // Six warnings and still 0: a package that Windows cannot extract is sound on every platform.
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), path}, &output), 0);
    // The empty piece after the last newline can stay, as the lines are merely searched.
    const QStringList shown = QString::fromUtf8(output).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        EXPECT_TRUE(shown.contains(line)) << line.toStdString() << "\n" << output.constData();
    EXPECT_TRUE(output.endsWith(
        QStringLiteral("ok: %1: 9 entries checked, no problem, 6 warnings\n").arg(quotedPath(path)).toUtf8()))
        << output.constData();

    // The option --json stands before the command, while -r further down stands after it. The same
    // output buffer serves all three runs, and each comparison is about the latest one.
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("--json"), QStringLiteral("check"), path},
                         &output),
              0);
    const QJsonObject json = QJsonDocument::fromJson(output).object();
    // Output that is not JSON would give an empty object and pass this line, as a missing array
    // has size 0. The comparison of the kinds below fails in that case.
    EXPECT_EQ(json.value(QStringLiteral("problems")).toArray().size(), 0) << output.constData();
    QStringList kinds;
    for (const QJsonValue& finding : json.value(QStringLiteral("warnings")).toArray())
        kinds.append(finding.toObject().value(QStringLiteral("kind")).toString());
    // Compares order and number as well: the warnings come in the order in which the entries were
    // packed, and nothing else may be among them.
    EXPECT_EQ(kinds, QStringList({QStringLiteral("windows-device"), QStringLiteral("windows-character"),
                                  QStringLiteral("windows-backslash"), QStringLiteral("windows-trailing"),
                                  QStringLiteral("windows-long"), QStringLiteral("windows-same-name")}))
        << output.constData();

    // Given a folder, the check looks for packages in it and adds a summary after their verdicts.
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), QStringLiteral("-r"), folder},
                         &output),
              0);
    // The verdict is not the end of the output this time, so it is searched for instead of matched
    // at the end.
    EXPECT_TRUE(output.contains(
        QStringLiteral("ok: %1: 9 entries checked, no problem, 6 warnings\n").arg(quotedPath(path)).toUtf8()))
        << output.constData();
    // The match stops before the duration, which differs from run to run. A package with nothing
    // but warnings counts under "with warnings" and not under "with problems".
    EXPECT_TRUE(output.contains("\nchecked 1 package, 0 with problems, 1 with warnings, in ")) << output.constData();
}

// What is not a package file at all is said on standard error, as by the other commands.
TEST_F(PackageTest, CheckNamesAPathThatIsNoPackage)
{
    // Nothing creates this file, and the sandbox folder itself serves as the other path that is no
    // package.
    const QString missing = sandboxRoot() + QStringLiteral("/missing.zip");
    const struct
    {
        QString path;
        // The message after the "orlabrix: " that the program puts in front of its errors.
        QString says;
    } cases[] = {
        {missing, quotedPath(missing) + QStringLiteral(" does not exist")},
        {sandboxRoot(), quotedPath(sandboxRoot()) + QStringLiteral(" is a folder, not a package")},
    };
    for (const auto& c : cases) {
        QByteArray output;
        QByteArray errors;
        // The exit code is the same as for a package with problems, so a caller tells the two
        // apart by the stream: here standard output stays empty and the message goes to standard
        // error.
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), c.path}, &output, &errors),
                  1);
        EXPECT_EQ(output, QByteArray());
        // Compares the whole of standard error, so one line is expected and nothing beside it.
        EXPECT_EQ(QString::fromUtf8(errors), QStringLiteral("orlabrix: %1\n").arg(c.says));
    }
}

// Runs the check with --json on fixtures and compares the kinds of the findings instead of their
// wording, which the text cases already cover. The exit codes must be the same as without --json,
// and a last run looks at the counts and facts of a sound package.
TEST_F(PackageTest, CheckGivesItsFindingsAsJson)
{
    const struct
    {
        const char* fixture;
        int exitCode;
        bool ok;
        // The kinds in the order they are reported, repeats included. crc-mismatch.zip gives
        // damaged, document, document, the same 3 problems that its text verdict counts: one for
        // the entry and one for each of the two documents.
        QStringList problemKinds;
        // Kept apart from the problems: legacy-name.zip fails because of its document problem,
        // while its odd name is a warning.
        QStringList warningKinds;
    } cases[] = {
        {"python-deflated.zip", 0, true, {}, {}},
        {"crc-mismatch.zip",
         1,
         false,
         {QStringLiteral("damaged"), QStringLiteral("document"), QStringLiteral("document")},
         {}},
        {"legacy-name.zip", 1, false, {QStringLiteral("document")}, {QStringLiteral("legacy-name")}},
        {"parent-entry.zip", 1, false, {QStringLiteral("unsafe"), QStringLiteral("document")}, {}},
        {"not-a-zip.zip", 1, false, {QStringLiteral("archive")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path = dataFile(c.fixture);
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                             {QStringLiteral("--json"), QStringLiteral("check"), path}, &output, &errors),
                  c.exitCode);
        // A file that is no archive is still reported in the JSON, under the kind "archive", and
        // not on standard error.
        EXPECT_EQ(errors, QByteArray());
        // The whole object stands on one line, which lets a reader split the output of several
        // packages at the newlines.
        EXPECT_EQ(output.count('\n'), 1);
        const QJsonObject json = QJsonDocument::fromJson(output).object();
        // Here the path stands as it was given, without the quotes that the text output puts
        // around it.
        EXPECT_EQ(json.value(QStringLiteral("package")).toString(), path);
        // The default is the opposite of the expected value, so a missing field or one that is no
        // boolean fails instead of passing by chance.
        EXPECT_EQ(json.value(QStringLiteral("ok")).toBool(!c.ok), c.ok);
        // Collects the kinds from one of the two arrays. A missing array reads as an empty list,
        // so it cannot be told from one without findings.
        const auto kinds = [&](const char* field) {
            QStringList found;
            for (const QJsonValue& finding : json.value(QLatin1String(field)).toArray())
                found.append(finding.toObject().value(QStringLiteral("kind")).toString());
            return found;
        };
        EXPECT_EQ(kinds("problems"), c.problemKinds) << output.constData();
        EXPECT_EQ(kinds("warnings"), c.warningKinds) << output.constData();
        EXPECT_TRUE(json.value(QStringLiteral("verdict"))
                        .toString()
                        .startsWith(c.ok ? QStringLiteral("ok: ") : QStringLiteral("problem: ")));
    }
    // The loop compared findings; this run compares the numbers and facts. They are those of the
    // text case for the same fixture: 6 entries, 4 files, 2 folders, 70321 bytes.
    QByteArray output;
    runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
               {QStringLiteral("--json"), QStringLiteral("check"), dataFile("python-deflated.zip")}, &output);
    const QJsonObject json = QJsonDocument::fromJson(output).object();
    EXPECT_EQ(json.value(QStringLiteral("entries")).toInt(), 6);
    EXPECT_EQ(json.value(QStringLiteral("files")).toInt(), 4);
    EXPECT_EQ(json.value(QStringLiteral("folders")).toInt(), 2);
    EXPECT_EQ(json.value(QStringLiteral("bytes")).toInt(), 70321);
    EXPECT_EQ(json.value(QStringLiteral("guid")).toString(), QStringLiteral("{5a1d3c2e-0000-4000-8000-00000000a001}"));
    EXPECT_EQ(json.value(QStringLiteral("projectAppName")).toString(), QStringLiteral("Brix Studio"));
    // The editor document is second, after the family document. Comparing whole objects rules out
    // further fields, and it requires "detail" to be present as null when there is nothing to
    // tell, not left out.
    EXPECT_EQ(json.value(QStringLiteral("documents")).toArray().at(1).toObject(),
              (QJsonObject{{QStringLiteral("name"), editorVersionEntry},
                           {QStringLiteral("state"), QStringLiteral("well-formed")},
                           {QStringLiteral("detail"), QJsonValue(QJsonValue::Null)}}));
}

// A name read as text cannot tell "\xff" written out from the byte 0xff: the JSON
// adds the bytes of each name not stored as UTF-8, for one package and among many.
TEST_F(PackageTest, CheckGivesTheBytesOfNamesThatAreNotUtf8AsJson)
{
    const QString path = dataFile("byte-or-backslash-names.zip");
    // The same package once and then twice, as the output for several packages must carry the
    // bytes too.
    for (const QStringList& arguments : {QStringList{path}, QStringList{path, path}}) {
        SCOPED_TRACE(arguments.size());
        QByteArray output;
        // The package has a problem as well, hence the 1, but the test is about its warnings.
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                             QStringList{QStringLiteral("--json"), QStringLiteral("check")} + arguments, &output),
                  1);
        // Several packages give one object per line and the parser takes a single document, so the
        // text is cut at the first newline. Both packages are the same file, so the first line is
        // enough.
        const QJsonObject json = QJsonDocument::fromJson(output.left(output.indexOf('\n'))).object();
        // The name's bytes as the package holds them: entryBytes where given, else its UTF-8.
        QMap<QByteArray, QStringList> kindsByBytes;
        for (const QJsonValue& value : json.value(QStringLiteral("warnings")).toArray()) {
            const QJsonObject warning = value.toObject();
            const QString entry = warning.value(QStringLiteral("entry")).toString();
            // A field that is absent reads as undefined, which marks a name whose text already
            // gives its bytes.
            const QJsonValue hex = warning.value(QStringLiteral("entryBytes"));
            // For the name with the byte 0xff the hex is 4d6f64656c2f62797465ff2e6f626a, where
            // "ff" is that byte; its text form alone could not give it back.
            const QByteArray bytes =
                hex.isUndefined() ? entry.toUtf8() : QByteArray::fromHex(hex.toString().toLatin1());
            if (!hex.isUndefined()) {
                // fromHex takes capitals and skips characters that are not hex digits, so decoding
                // alone would accept them. Encoding the result again and comparing shows that the
                // field held plain lowercase hex.
                EXPECT_EQ(hex.toString(), QString::fromLatin1(bytes.toHex())) << "not lowercase hex";
                // The field must be left out when it would add nothing, so its presence always
                // tells a reader that the name is not stored as UTF-8.
                EXPECT_NE(bytes, entry.toUtf8()) << "bytes given for a name that is its UTF-8";
            }
            // Appends, so that a name with two findings would show both kinds and fail the
            // comparisons below.
            kindsByBytes[bytes] += warning.value(QStringLiteral("kind")).toString();
        }
        // Here the name holds four ASCII characters, a backslash, "x", "f" and "f". It is
        // therefore valid UTF-8, and the one thing to warn about is the backslash.
        EXPECT_EQ(kindsByBytes.value(QByteArray("Model/lit\\xff.obj")),
                  QStringList{QStringLiteral("windows-backslash")})
            << output.constData();
        // Here C++ turns the escape into the single byte 0xff, which is not valid UTF-8, so the
        // name is a legacy one.
        EXPECT_EQ(kindsByBytes.value(QByteArray("Model/byte\xff.obj")), QStringList{QStringLiteral("legacy-name")})
            << output.constData();
        // Two keys show that the names stayed apart and that no other entry was warned about.
        EXPECT_EQ(kindsByBytes.size(), 2) << output.constData();
        EXPECT_FALSE(json.contains(QStringLiteral("packageBytes"))) << output.constData();
    }
}

// On a terminal a large package shows how far the check has come, wiped at the end;
// elsewhere standard error stays empty.
TEST_F(PackageTest, CheckShowsProgressOnATerminal)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // Both documents hold the least that passes, so the plain run at the end can expect exit code
    // 0.
    const QString path = largePackage({{familyParametersEntry, "<f><category GUID=\"g\"/></f>"},
                                       {editorVersionEntry, "<v><ProjectAppName>a</ProjectAppName></v>"}});
    // Standard output is sent away so that the terminal receives standard error alone. Otherwise
    // the verdict would be in the captured text and come after the final carriage return.
    const QString command = QStringLiteral("'%1' check '%2' >/dev/null").arg(QStringLiteral(ORLABRIX_CLI_PATH), path);
    QByteArray output;
    // Fails when no terminal can be had, which says nothing about the program, so the test is
    // skipped.
    if (!runOnTerminal(command, output))
        GTEST_SKIP()
            << "no script(1) to give the command a terminal (under wine, the host's cannot start a Windows program)";
    // The carriage return takes the cursor back to the start of the line, so each progress text is
    // written over the one before.
    EXPECT_TRUE(output.contains(QByteArray("\rorlabrix: checking " + path.toUtf8()))) << output.constData();
    EXPECT_TRUE(output.contains("100%")) << output.constData();
    // The last thing written must be a carriage return, which leaves the cursor at the start of
    // the wiped line for whatever is printed next. A failure shows hex because control characters
    // would not be visible.
    EXPECT_TRUE(output.endsWith('\r')) << output.toHex().constData();

    // The same package without a terminal: a log or a pipe must not receive any of the progress
    // text.
    QByteArray errors;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), path}, &output, &errors), 0);
    EXPECT_EQ(errors, QByteArray());
}

// A verdict that cannot be written is no verdict: a sound package then fails too.
TEST_F(PackageTest, CheckToAFullDeviceFails)
{
    // A Linux device on which every write fails as if the disk were full.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no /dev/full";
    // One sound and one damaged package, each as text and as JSON, make four runs with the same
    // expected result.
    for (const char* fixture : {"python-deflated.zip", "crc-mismatch.zip"}) {
        for (const QStringList& options : {QStringList(), QStringList{QStringLiteral("--json")}}) {
            SCOPED_TRACE(std::string(fixture) + " " + options.join(QLatin1Char(' ')).toStdString());
            // Uses QProcess directly because standard output has to go to the device, while
            // runProgram captures it. The redirection has to be set before start to take effect.
            QProcess process;
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
            process.start(QStringLiteral(ORLABRIX_CLI_PATH),
                          options + QStringList{QStringLiteral("check"), dataFile(fixture)});
            // Waits up to 60 seconds. The exit code and the error text mean nothing before the
            // process has ended, so a timeout ends the test.
            ASSERT_TRUE(process.waitForFinished(60000));
            // For python-deflated.zip this is the point: it gives 0 in the other tests, and here
            // the failed write alone makes it 1.
            EXPECT_EQ(process.exitCode(), 1);
            // The end of the message is the system's English text for a full device, so this
            // comparison needs the program to run with English system messages.
            EXPECT_EQ(process.readAllStandardError(),
                      QByteArray("orlabrix: cannot write to standard output: No space left on device\n"));
        }
    }
}

// Names 60,000 characters deep cost the check their length: within 1 GB of address
// space (a walk over each name's parent folders took 23 GB for this package).
TEST_F(PackageTest, CheckOfDeepNamesStaysInBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
    ORLABRIX_REQUIRE_PROGRAM("prlimit");
    ORLABRIX_SKIP_ON_WINDOWS("prlimit is the host's under wine and cannot start a Windows program");
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = sandboxRoot() + QStringLiteral("/deep.zip");
    // Each name has 4 + 60000 + 5 = 60009 characters, from "d00/", 30000 times "a/" and "x.txt".
    // Keeping every parent folder of one name as text would take about 30,000 paths of 30,000
    // characters on average, some 900 MB, and the first folder differs in all 40 names so none
    // could be shared. The ASSERT stops the test if the package was not made.
    ASSERT_EQ(zipWithPython(path,
                            QStringLiteral(
                                "    z.writestr('CustomData/FamilyParameters.xml', '<f><category GUID=\"g\"/></f>')\n"
                                "    z.writestr('CustomData/component_editor_version.xml', "
                                "'<v><ProjectAppName>a</ProjectAppName></v>')\n"
                                "    for i in range(40):\n"
                                "        z.writestr('d%02d/' % i + 'a/' * 30000 + 'x.txt', 'x')\n")),
              0);
    QByteArray output;
    QByteArray errors;
    // The limit is 1024 * 1024 * 1024 bytes of address space, and prlimit runs the program under
    // it. The exit code it returns is the program's, so running out of memory shows as something
    // other than 0.
    EXPECT_EQ(runProgram(QStringLiteral("prlimit"),
                         {QStringLiteral("--as=1073741824"), QStringLiteral(ORLABRIX_CLI_PATH), QStringLiteral("check"),
                          path},
                         &output, &errors),
              0)
        << errors.constData();
    // 40 deep names and 2 documents make 42 entries. There are no warnings although the paths are
    // long, because each folder in them has at most three characters and the Windows length limit
    // goes by single parts. A failure prints the last 300 bytes, since a line with such a name
    // would be huge.
    EXPECT_TRUE(
        output.endsWith(QStringLiteral("ok: %1: 42 entries checked, no problem\n").arg(quotedPath(path)).toUtf8()))
        << output.right(300).constData();
}
