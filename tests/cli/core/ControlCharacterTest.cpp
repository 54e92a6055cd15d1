// Names and paths that hold control characters reach the terminal escaped, in every
// command's text and JSON alike: a name from a package or the file system must not
// clear, recolour or rewrite the user's screen.
#include "support/CliSupport.h"
#include "support/RequiredProgram.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace orlabrix::test;

namespace {

// The control bytes of output that a terminal would act on (C0 but the line end,
// DEL, and C1 as UTF-8), described; empty where there is none.
std::string rawControls(const QByteArray& bytes)
{
    QStringList found;
    for (int i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes.at(i + 1)) : 0u;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f)
            found += QStringLiteral("0x%1 at %2").arg(byte, 2, 16, QLatin1Char('0')).arg(i);
        else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f)
            found += QStringLiteral("U+%1 at %2").arg(next, 4, 16, QLatin1Char('0')).arg(i);
    }
    return found.join(QStringLiteral(", ")).toStdString();
}

const QString fixture = QStringLiteral(ORLABRIX_TEST_DATA_DIR "/control-names.zip");
// The entry marked as UTF-8 in the fixture, as Python's zipfile wrote it.
const QString markedName = QStringLiteral("../\u009b2J\u009b31mPWNED\u009b0m\n\r\t.txt");

QJsonObject jsonLine(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    return document.object();
}

} // namespace

// Entry names marked as UTF-8 and not, in check's lines for one package and for many,
// and in its JSON, where the names stay exact.
TEST(ControlCharacters, CheckEscapesTheNamesOfEntries)
{
    ASSERT_TRUE(QFile::copy(fixture, QStringLiteral("a.zip")));
    const QByteArray unsafe =
        "unsafe: '../\\x9b2J\\x9b31mPWNED\\x9b0m\\x0a\\x0d\\x09.txt': climbs out of the folder it "
        "is extracted into through \"..\"\n";
    const QByteArray legacy =
        "stored without the UTF-8 mark as '\\x1b[2J\\x1b[31mPWNED\\x1b[0m\\x0d\\x07\\x7f\\xe9.txt', "
        "so it reads as code page 437; the bytes are in a legacy code page\n";

    const CliRun one = runCli({QStringLiteral("check"), QStringLiteral("a.zip")});
    EXPECT_EQ(one.exitCode, 1) << one.errors.constData();
    EXPECT_EQ(rawControls(one.output), std::string()) << one.output.constData();
    EXPECT_TRUE(one.output.contains(unsafe)) << one.output.constData();
    EXPECT_TRUE(one.output.contains(legacy)) << one.output.constData();

    const CliRun many = runCli({QStringLiteral("check"), QStringLiteral("a.zip"), QStringLiteral("a.zip")});
    EXPECT_EQ(many.exitCode, 1) << many.errors.constData();
    EXPECT_EQ(rawControls(many.output), std::string()) << many.output.constData();
    EXPECT_EQ(many.output.count(QByteArray("  ").append(unsafe)), 2) << many.output.constData();
    EXPECT_EQ(many.output.count(legacy), 2) << many.output.constData();

    for (const QStringList& arguments :
         {QStringList{QStringLiteral("a.zip")}, QStringList{QStringLiteral("a.zip"), QStringLiteral("a.zip")}}) {
        SCOPED_TRACE(qPrintable(arguments.join(QLatin1Char(' '))));
        const CliRun json = runCli(QStringList{QStringLiteral("--json"), QStringLiteral("check")} + arguments);
        EXPECT_EQ(rawControls(json.output), std::string()) << json.output.constData();
        EXPECT_TRUE(json.output.contains("\\u009b2J\\u009b31mPWNED\\u009b0m\\n\\r\\t.txt")) << json.output.constData();
        const QJsonObject report = jsonLine(json.output.split('\n').constFirst());
        EXPECT_EQ(report.value(QStringLiteral("problems")).toArray().at(0).toObject().value(QStringLiteral("entry")),
                  markedName);
        EXPECT_TRUE(report.value(QStringLiteral("warnings"))
                        .toArray()
                        .at(0)
                        .toObject()
                        .value(QStringLiteral("detail"))
                        .toString()
                        .contains(QStringLiteral("'\\x1b[2J\\x1b[31mPWNED\\x1b[0m\\x0d\\x07\\x7f\\xe9.txt'")));
    }
}

// A package or file named with control characters, and words of the command line that
// hold them, in every command's results, errors and usage errors.
TEST(ControlCharacters, NamesAndPathsOfEveryCommandAreEscaped)
{
#if defined(Q_OS_WIN)
    // Windows file names cannot hold C0 characters; C1 ones they can.
    const QString evil = QStringLiteral("pkg-\u009b31m\u0085.zip");
#else
    const QString evil = QStringLiteral("pkg-\x1b[31m\r\u009b31m\u0085.zip");
#endif
    const QString escape = QStringLiteral("\u001b[2J\u0085");
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::copy(fixture, evil));
    ASSERT_TRUE(QFile::copy(fixture, QStringLiteral("folder/") + evil));
    const QString missing = QStringLiteral("missing-") + evil;
    const QStringList cases[] = {
        {QStringLiteral("check"), evil},
        {QStringLiteral("check"), evil, missing},
        {QStringLiteral("check"), QStringLiteral("-r"), QStringLiteral("folder")},
        {QStringLiteral("check"), missing},
        {QStringLiteral("category"), missing},
        {QStringLiteral("family-xml"), missing},
        {QStringLiteral("app-info"), missing},
        {QStringLiteral("update-family"), evil, missing},
        {QStringLiteral("update-family"), missing, evil},
        {QStringLiteral("md5"), missing},
        {QStringLiteral("md5"), QStringLiteral("--text"), escape},
        {QStringLiteral("encode"), escape, QStringLiteral("UTF-8")},
        {QStringLiteral("encode"), QStringLiteral("text"), escape},
        {QStringLiteral("path"), QStringLiteral("download"), escape, escape, escape, escape},
        {QStringLiteral("path"), QStringLiteral("thumbnail"), escape, escape},
        {QStringLiteral("check"), QStringLiteral("-j"), escape, evil},
        {escape},
        {QStringLiteral("category"), QStringLiteral("--") + escape, evil},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(qPrintable(arguments.join(QLatin1Char(' ')).toHtmlEscaped()));
        const CliRun text = runCli(arguments);
        EXPECT_EQ(rawControls(text.output), std::string()) << text.output.toPercentEncoding().constData();
        EXPECT_EQ(rawControls(text.errors), std::string()) << text.errors.toPercentEncoding().constData();
        EXPECT_FALSE(text.output.isEmpty() && text.errors.isEmpty());
        const CliRun json = runCli(QStringList{QStringLiteral("--json")} + arguments);
        EXPECT_EQ(rawControls(json.output), std::string()) << json.output.toPercentEncoding().constData();
        EXPECT_EQ(json.errors, QByteArray());
        for (const QByteArray& line : json.output.split('\n')) {
            if (!line.isEmpty()) {
                EXPECT_FALSE(jsonLine(line).isEmpty());
            }
        }
    }
}
