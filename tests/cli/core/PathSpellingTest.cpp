// One spelling of a path gets one answer from every command that takes a path: all
// of them read the same file, all say that nothing is there, or all refuse it alike.
#include "support/CliSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace orlabrix::test;

namespace {

const QString document = QStringLiteral("CustomData/FamilyParameters.xml");
const QString editorVersion = QStringLiteral("CustomData/component_editor_version.xml");
const QByteArray editorVersionXml = QByteArrayLiteral("<v><ComponentEditorVersion>1</ComponentEditorVersion></v>");

// The guid is the mark by which a test tells which package was read: "category" prints it, and
// "family-xml" must print these exact bytes.
QByteArray familyDocument(const char* guid)
{
    return QByteArrayLiteral("<f><category guid=\"") + guid + QByteArrayLiteral("\"/></f>");
}

// sample.zip in the working folder, and another package of the same name in sub/.
void writePackages()
{
    // Both packages have the same file name and differ in their guid, "top" or "below", so a
    // command that resolves a path to the wrong folder gives itself away by its output.
    writeZip(workFolder() + QStringLiteral("/sample.zip"),
             {{document, familyDocument("top")}, {editorVersion, editorVersionXml}});
    writeZip(workFolder() + QStringLiteral("/sub/sample.zip"),
             {{document, familyDocument("below")}, {editorVersion, editorVersionXml}});
}

// The digest as 32 lower-case hexadecimal digits, the form in which it is looked for in the JSON
// output.
QByteArray md5Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// What a spelling must lead to in every command. Top and Below both mean exit status 0 and differ
// in the file read; Missing means status 1.
enum class Answer
{
    Top,     // reads sample.zip
    Below,   // reads sub/sample.zip
    Missing, // nothing is there that can be read
    Refused, // the spelling itself is refused (exit status 2)
};

struct Spelling
{
    QString path;
    Answer answer;
};

// Lists the spellings with their answers and, except on Windows, also creates the links that some
// of them go through. Creating a link that already exists fails, so call this once per working
// folder.
QList<Spelling> spellings()
{
    const QString here = workFolder();
    // These hold on every platform. A trailing slash asks for a folder, which sample.zip is not,
    // and "sub" is a folder where a file is needed, so both count as missing.
    QList<Spelling> list = {
        {QStringLiteral("sample.zip"), Answer::Top},
        {QStringLiteral("./sample.zip"), Answer::Top},
        {QStringLiteral(".//sample.zip"), Answer::Top},
        {QStringLiteral("sub/../sample.zip"), Answer::Top},
        {QStringLiteral("sub/./sample.zip"), Answer::Below},
        {here + QStringLiteral("//sample.zip"), Answer::Top},
        {QStringLiteral("sample.zip/"), Answer::Missing},
        {QStringLiteral("sample.zip//"), Answer::Missing},
        {QStringLiteral("sub"), Answer::Missing},
    };
#if defined(Q_OS_WIN)
    // The system trims a plain path's trailing dots and spaces, and takes a path after
    // \\?\ as written.
    const QString literal = QStringLiteral("\\\\?\\");
    // Builds an absolute path with backslashes, as a path after the literal prefix is taken as
    // written and a forward slash there would not separate folders. The last entry below leaves
    // this conversion out and is refused for it.
    const auto windowsPath = [&here](const QString& relative) {
        return QDir::toNativeSeparators(QDir(here).absoluteFilePath(relative));
    };
    // The same ending gets different answers by form: "sample.zip." is trimmed and reads the file,
    // while the literal path with that dot added is refused.
    list += {
        {QStringLiteral("sample.zip/."), Answer::Top}, // "." goes, and the separator with it
        {QStringLiteral("sample.zip."), Answer::Top},
        {QStringLiteral("sample.zip "), Answer::Top},
        {QStringLiteral("sample.zip. ."), Answer::Top},
        {QStringLiteral("sub.\\sample.zip"), Answer::Below},
        {QStringLiteral("sub\\..\\sample.zip"), Answer::Top},
        {QStringLiteral("sample.zip\\"), Answer::Missing},
        {literal + windowsPath(QStringLiteral("sample.zip")), Answer::Top},
        {literal + windowsPath(QStringLiteral("sub/sample.zip")), Answer::Below},
        {literal + windowsPath(QStringLiteral("sub")) + QStringLiteral("\\..\\sample.zip"), Answer::Refused},
        {literal + windowsPath(QStringLiteral("sub")) + QStringLiteral("\\.\\sample.zip"), Answer::Refused},
        {literal + windowsPath(QStringLiteral("sample.zip")) + QLatin1Char('.'), Answer::Refused},
        {literal + windowsPath(QStringLiteral("sample.zip")) + QLatin1Char(' '), Answer::Refused},
        {literal + QDir(here).absoluteFilePath(QStringLiteral("sample.zip")), Answer::Refused},
    };
#else
    // The system follows a link before "..": up/.. is sub, not the working folder.
    EXPECT_TRUE(QFile::link(QStringLiteral("sample.zip"), here + QStringLiteral("/link.zip")));
    // A link may be made before its target exists; the folder it points to is created on the next
    // line. The target is relative to the folder that holds the link.
    EXPECT_TRUE(QFile::link(QStringLiteral("sub/inner"), here + QStringLiteral("/up")));
    QDir(here).mkpath(QStringLiteral("sub/inner"));
    // "up/../sample.zip" goes to sub/inner, back to sub, and reads sub/sample.zip. Shortening the
    // text first would wrongly give sample.zip. One more ".." reaches the working folder and the
    // top package.
    list += {
        {QStringLiteral("link.zip"), Answer::Top},
        {QStringLiteral("sample.zip/."), Answer::Missing},
        {QStringLiteral("link.zip/"), Answer::Missing},
        {QStringLiteral("up/../sample.zip"), Answer::Below},
        {QStringLiteral("up/../../sample.zip"), Answer::Top},
    };
#endif
    return list;
}

const char* answerName(Answer answer)
{
    switch (answer) {
    case Answer::Top:
        return "reads sample.zip";
    case Answer::Below:
        return "reads sub/sample.zip";
    case Answer::Missing:
        return "finds nothing";
    case Answer::Refused:
        return "refuses the spelling";
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new answer is not handled.
    return "?";
}

// Each command's answer, with what the run printed where it was not the one expected.
void expectAnswer(const char* command, const CliRun& run, Answer answer, const QByteArray& readOutput)
{
    SCOPED_TRACE(command);
    // Both streams are searched, because a refusal is printed in the object on standard output
    // with --json and on standard error without it.
    const QByteArray said = run.output + run.errors;
    switch (answer) {
    case Answer::Top:
    case Answer::Below:
        EXPECT_EQ(run.exitCode, 0) << said.constData();
        // A null readOutput means that the output is not compared. An empty array that is not null
        // would be compared and demand empty output, so callers pass QByteArray() to leave the
        // check out.
        if (!readOutput.isNull()) {
            EXPECT_EQ(run.output, readOutput) << said.constData();
        }
        break;
    case Answer::Missing:
        EXPECT_EQ(run.exitCode, 1) << said.constData();
        // Beyond the status, a missing file must not be described as a spelling that cannot be
        // taken.
        EXPECT_FALSE(said.contains("cannot take the path")) << said.constData();
        break;
    case Answer::Refused:
        EXPECT_EQ(run.exitCode, 2) << said.constData();
        EXPECT_TRUE(said.contains("cannot take the path")) << said.constData();
        break;
    }
}

// Gives an empty string where the output is no JSON object or has no "reason", so a comparison
// with an expected reason then simply fails.
QString reasonOf(const CliRun& run)
{
    return QJsonDocument::fromJson(run.output).object().value(QStringLiteral("reason")).toString();
}

} // namespace

TEST(PathSpelling, EveryCommandGivesOneSpellingOneAnswer)
{
    QDir().mkpath(workFolder() + QStringLiteral("/sub"));
    writePackages();
    const QString xml = workFolder() + QStringLiteral("/new.xml");
    writeFile(xml, familyDocument("new"));
    const QString other = workFolder() + QStringLiteral("/other.zip");
    for (const Spelling& spelling : spellings()) {
        SCOPED_TRACE(
            qPrintable(QStringLiteral("[%1] %2").arg(spelling.path, QLatin1String(answerName(spelling.answer)))));
        // Each round ends with an update that may have replaced a package. Without this reset the
        // next "category" could print "new" where "top" is expected.
        writePackages();
        const bool reads = spelling.answer == Answer::Top || spelling.answer == Answer::Below;
        // For a spelling that reads nothing, the target is the top package, which the update below
        // must then leave as it is.
        const QString target =
            workFolder()
            + (spelling.answer == Answer::Below ? QStringLiteral("/sub/sample.zip") : QStringLiteral("/sample.zip"));
        const char* guid = spelling.answer == Answer::Below ? "below" : "top";
        // Taken before the commands run, so that the digest md5 reports can be compared with one
        // computed here from the same file.
        const QByteArray bytes = readFile(target);

        expectAnswer("category", runCli({QStringLiteral("category"), spelling.path}), spelling.answer,
                     reads ? QByteArray(guid) + '\n' : QByteArray());
        expectAnswer("family-xml", runCli({QStringLiteral("family-xml"), spelling.path}), spelling.answer,
                     reads ? familyDocument(guid) : QByteArray());
        const CliRun md5 = runCli({QStringLiteral("--json"), QStringLiteral("md5"), spelling.path});
        expectAnswer("md5", md5, spelling.answer, QByteArray());
        if (reads) {
            EXPECT_TRUE(md5.output.contains(QByteArray("\"md5\":\"" + md5Hex(bytes) + '"'))) << md5.output.constData();
        }
        expectAnswer("check", runCli({QStringLiteral("check"), spelling.path}), spelling.answer, QByteArray());

        // The spelling as the document: the package itself, or another package that is
        // no XML, or nothing.
        writeZip(other, {{document, familyDocument("other")}});
        // The package is fixed and the spelling takes the place of the document, so this run
        // should fail for every answer; what differs is the reason.
        const CliRun asDocument = runCli(
            {QStringLiteral("--json"), QStringLiteral("update-family"), QStringLiteral("sample.zip"), spelling.path});
        switch (spelling.answer) {
        // However it is spelled, "sub/../sample.zip" for example, the path must be recognised as
        // the package itself. Given to another package, the same file is only a document that is
        // not XML, which shows that the first reason rests on the two being one file.
        case Answer::Top: {
            EXPECT_EQ(reasonOf(asDocument), QStringLiteral("document_is_package")) << asDocument.output.constData();
            const CliRun asDocumentOfAnother =
                runCli({QStringLiteral("--json"), QStringLiteral("update-family"), other, spelling.path});
            EXPECT_EQ(reasonOf(asDocumentOfAnother), QStringLiteral("document_not_well_formed"))
                << asDocumentOfAnother.output.constData();
            break;
        }
        // Same file name but another folder, so it must not be mistaken for the package.
        case Answer::Below:
            EXPECT_EQ(reasonOf(asDocument), QStringLiteral("document_not_well_formed"))
                << asDocument.output.constData();
            break;
        case Answer::Missing:
            EXPECT_EQ(asDocument.exitCode, 1) << asDocument.output.constData();
            // The reason itself is left open here; it only must not claim that the document is the
            // package.
            EXPECT_NE(reasonOf(asDocument), QStringLiteral("document_is_package")) << asDocument.output.constData();
            break;
        case Answer::Refused:
            EXPECT_EQ(asDocument.exitCode, 2) << asDocument.output.constData();
            break;
        }

        // The spelling as the package: the file it names is the one replaced.
        const QString untouched =
            workFolder()
            + (spelling.answer == Answer::Below ? QStringLiteral("/sample.zip") : QStringLiteral("/sub/sample.zip"));
        // Both packages are saved just before the update, so the comparisons below cover that run
        // alone.
        const QByteArray untouchedBytes = readFile(untouched);
        const QByteArray targetBytes = readFile(target);
        const CliRun update = runCli({QStringLiteral("update-family"), spelling.path, xml});
        expectAnswer("update-family", update, spelling.answer, QByteArray());
        if (reads) {
            // The result is read through the plain absolute path, not the spelling, so it proves
            // which file was replaced. Answer::Top stands here for any successful read, also when
            // the target is sub/sample.zip.
            expectAnswer("category after the update", runCli({QStringLiteral("category"), target}), Answer::Top,
                         QByteArrayLiteral("new\n"));
        } else {
            // A missing or refused path must leave the top package unchanged, byte for byte.
            EXPECT_EQ(readFile(target), targetBytes);
        }
        // Holds for every answer: the package of the same name in the other folder is never the
        // one written.
        EXPECT_EQ(readFile(untouched), untouchedBytes);
    }
}
