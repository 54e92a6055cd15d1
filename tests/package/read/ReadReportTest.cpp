// The reading operations' reports: the cause, and the path, folder or entry it
// concerns, through the library and through the reading commands' JSON.
#include "package/PackageTest.h"
#include "support/CliSupport.h"
#include "support/RequiredProgram.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PackageCheck.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace orlabrix::test;
using orlabrix::KraZipUtils;
using Failure = KraZipUtils::ReadFailure;

namespace {

// The report of one operation, by the name of its command.
KraZipUtils::ReadReport readReport(const char* command, const QString& package, bool& gaveSomething)
{
    KraZipUtils::ReadReport report;
    // Other and a stale subject stand in for an earlier call's result. An operation that leaves
    // either untouched shows up in the caller's comparison, since no case expects Other and a
    // success expects an empty subject.
    report.failure = Failure::Other; // each call sets it afresh
    report.subject = L"left over";
    if (std::string(command) == "category") {
        // Only whether a value came back is kept. The caller compares it with the cause, so a
        // value returned beside a failure is caught, and so is a success that returns nothing.
        gaveSomething = !KraZipUtils::GetCategoryGuid(wide(package), report).empty();
    } else if (std::string(command) == "family-xml") {
        gaveSomething = !KraZipUtils::GetFamilyParametersXml(wide(package), report).empty();
    } else {
        // Any other command name lands here, which in this file means app-info. The three names
        // start as "old" because a failed read has to clear them all: a single one left as it was
        // makes gaveSomething true and fails the case.
        std::wstring name = L"old", version = L"old", editor = L"old";
        KraZipUtils::GetProjectAppInfo(wide(package), name, version, editor, report);
        gaveSomething = !name.empty() || !version.empty() || !editor.empty();
    }
    return report;
}

} // namespace

// Each package goes through three operations, and each operation is checked three ways: the
// library's report, the command with --json and the command without it. The library's expected
// values are then reused for the JSON, so the two cannot drift apart unnoticed.
TEST_F(PackageTest, ReadReportsNameTheCauseAndWhatItConcerns)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString family = familyParametersEntry;
    const QString editor = editorVersionEntry;
    const QString missing = sandboxRoot() + QStringLiteral("/missing.zip");
    // Holds neither document, so each operation has to name the entry it looked for itself: the
    // family entry for the first two, the editor entry for app-info.
    const QString noDocuments = packageWith(QStringLiteral("Model/bracket.obj"), "v 0 0 0\n");
    // Well-formed but without a category, so category fails while family-xml, which needs no
    // particular element, still succeeds. This is the one success in the table.
    const QString noCategory = packageWith(family, "<family><name>bracket</name></family>");
    const QString emptyDocument = packageWith(family, "");
    const QString noVersions = packageWith(editor, "<v><Other>1</Other></v>");
    // One byte more than 256 MiB: 256 * 1024 * 1024 + 1 = 268435457, the number the report is
    // expected to carry as its detail.
    const QString oversized = packageWith(family, QByteArray(256 * 1024 * 1024 + 1, ' '));
    struct Said
    {
        Failure failure;
        // The package's path when the archive as a whole is at fault, the entry's name when a
        // document is, and empty when the path given was empty.
        QString subject;
        // A number in decimal digits for the causes that carry one, such as "62" for the leading
        // bytes, otherwise empty.
        QString detail;
    };
    // For a cause that does not depend on which document is wanted. The extra field case uses it
    // too: there even app-info names the family entry, the one at fault, and not the entry it was
    // asked for.
    const auto same = [](const Said& said) { return std::vector<Said>{said, said, said}; };
    struct Case
    {
        QString package;
        // Has to hold exactly three, in the order of commands below, because the loop indexes it
        // by operation without a bounds check.
        std::vector<Said> said; // category, family-xml, app-info
    };
    std::vector<Case> cases = {
        {QString(), same({Failure::PackageMissing, QString(), QString()})},
        {missing, same({Failure::PackageMissing, missing, QString()})},
        {sandboxRoot(), same({Failure::PackageIsFolder, sandboxRoot(), QString()})},
        {dataFile("not-a-zip.zip"), same({Failure::NotAZipArchive, dataFile("not-a-zip.zip"), QString()})},
        {dataFile("empty.zip"), same({Failure::NotAZipArchive, dataFile("empty.zip"), QString()})},
        {dataFile("truncated.zip"), same({Failure::DamagedPackage, dataFile("truncated.zip"), QString()})},
        {dataFile("junk-in-front.zip"),
         same({Failure::LeadingBytes, dataFile("junk-in-front.zip"), QStringLiteral("62")})},
        {dataFile("surplus-descriptors.zip"),
         same({Failure::BytesBetweenEntries, dataFile("surplus-descriptors.zip"), QStringLiteral("32")})},
        {dataFile("split-archive.zip"), same({Failure::SplitArchive, dataFile("split-archive.zip"), QString()})},
        {dataFile("extra-field-trailing-ff.zip"), same({Failure::ExtraFieldTail, family, QStringLiteral("1")})},
        {dataFile("two-directories.zip"), same({Failure::OtherDirectory, dataFile("two-directories.zip"), QString()})},
        {noDocuments,
         {{Failure::NoDocument, family, {}}, {Failure::NoDocument, family, {}}, {Failure::NoDocument, editor, {}}}},
        {dataFile("crc-mismatch.zip"),
         {{Failure::DamagedDocument, family, {}},
          {Failure::DamagedDocument, family, {}},
          {Failure::NoDocument, editor, {}}}},
        {dataFile("corrupt-deflate.zip"),
         {{Failure::DamagedDocument, family, {}},
          {Failure::DamagedDocument, family, {}},
          {Failure::NoDocument, editor, {}}}},
        {dataFile("symlink-family-parameters.zip"),
         {{Failure::UnsupportedDocument, family, {}},
          {Failure::UnsupportedDocument, family, {}},
          {Failure::NoDocument, editor, {}}}},
        {dataFile("unknown-method.zip"),
         {{Failure::UnsupportedDocument, family, {}},
          {Failure::UnsupportedDocument, family, {}},
          {Failure::NoDocument, editor, {}}}},
        {noCategory,
         {{Failure::NoCategoryGuid, family, {}}, {Failure::None, {}, {}}, {Failure::NoDocument, editor, {}}}},
        {emptyDocument,
         {{Failure::EmptyDocument, family, {}},
          {Failure::EmptyDocument, family, {}},
          {Failure::NoDocument, editor, {}}}},
        {noVersions,
         {{Failure::NoDocument, family, {}}, {Failure::NoDocument, family, {}}, {Failure::NoAppInfo, editor, {}}}},
        {oversized,
         {{Failure::DocumentTooLarge, family, QStringLiteral("268435457")},
          {Failure::DocumentTooLarge, family, QStringLiteral("268435457")},
          {Failure::NoDocument, editor, {}}}},
    };
#if !defined(Q_OS_WIN) // wine makes no symbolic links
    const QString dangling = sandboxRoot() + QStringLiteral("/dangling.zip");
    // The link's target is the path that is never created. The expected subject is the link
    // itself, and the cause differs from that of a path where nothing exists at all.
    ASSERT_TRUE(QFile::link(missing, dangling));
    cases.push_back({dangling, same({Failure::BrokenLink, dangling, QString()})});
#endif
    const char* const commands[] = {"category", "family-xml", "app-info"};
    for (const Case& c : cases) {
        for (int op = 0; op < 3; ++op) {
            const Said& expected = c.said[static_cast<std::size_t>(op)];
            SCOPED_TRACE(std::string(commands[op]) + " " + c.package.toStdString());
            bool gaveSomething = false;
            const KraZipUtils::ReadReport report = readReport(commands[op], c.package, gaveSomething);
            // Compared by code and not by enum value, so that a mismatch prints readable names.
            EXPECT_STREQ(KraZipUtils::ReadFailureCode(report.failure), KraZipUtils::ReadFailureCode(expected.failure));
            EXPECT_EQ(qt(report.subject).toStdString(), expected.subject.toStdString());
            EXPECT_EQ(qt(report.detail).toStdString(), expected.detail.toStdString());
            EXPECT_EQ(gaveSomething, expected.failure == Failure::None);

            // The command gives the same code, and the line it prints is the JSON's error.
            const CliRun json = runCli({QStringLiteral("--json"), QLatin1String(commands[op]), c.package});
            // The same command runs a second time without --json because its plain error line is
            // checked against the JSON's error below.
            const CliRun text = runCli({QLatin1String(commands[op]), c.package});
            const QJsonObject result = QJsonDocument::fromJson(json.output).object();
            // A success carries no reason, so the checks of the failure fields below do not apply
            // to it.
            if (expected.failure == Failure::None) {
                EXPECT_EQ(json.exitCode, 0);
                EXPECT_FALSE(result.contains(QStringLiteral("reason")));
                continue;
            }
            EXPECT_EQ(json.exitCode, 1);
            EXPECT_EQ(result.value(QStringLiteral("reason")).toString().toStdString(),
                      KraZipUtils::ReadFailureCode(expected.failure))
                << json.output.constData();
            // A detail missing from the JSON reads as an empty string, so causes without a number
            // pass whether the key is left out or empty.
            EXPECT_EQ(result.value(QStringLiteral("detail")).toString().toStdString(), expected.detail.toStdString());
            EXPECT_EQ(text.exitCode, 1);
            // The whole of stderr is compared, so a second line or a missing newline fails too.
            EXPECT_EQ(text.errors.toStdString(),
                      "orlabrix: " + result.value(QStringLiteral("error")).toString().toStdString() + "\n");
        }
    }
}

// The archive's own shape in the check's words: the number a report gives in detail
// is the one the check names.
TEST_F(PackageTest, ReadReportsGiveTheNumbersTheCheckNames)
{
    for (const char* fixture : {"junk-in-front.zip", "surplus-descriptors.zip", "extra-field-trailing-ff.zip"}) {
        SCOPED_TRACE(fixture);
        KraZipUtils::ReadReport report;
        EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(dataFile(fixture)), report), std::wstring());
        const QString problem = qt(orlabrix::PackageCheck::ArchiveProblem(wide(dataFile(fixture))));
        // The space before the number keeps a match from starting inside a longer one: 62 is not
        // found in "162 bytes". The detail must be non-empty first, and "bytes" is expected even
        // where the number is 1.
        EXPECT_TRUE(!report.detail.empty() && problem.contains(QStringLiteral(" %1 bytes").arg(qt(report.detail))))
            << qPrintable(problem) << " / " << qPrintable(qt(report.detail));
    }
}

// Codes and texts: one of each value, none repeated, and the update's word where the
// update names the same cause.
TEST(ReadFailureNames, EveryCauseHasItsOwnCodeAndText)
{
    std::set<std::string> codes;
    std::set<std::wstring> texts;
    // Relies on the causes being numbered without gaps from 1 and on Other being the last: a cause
    // added after Other would not be visited. One that falls back to the code "other" collides
    // with Other's own on the final round.
    for (int value = 1; value <= static_cast<int>(Failure::Other); ++value) {
        const auto failure = static_cast<Failure>(value);
        const std::string code = KraZipUtils::ReadFailureCode(failure);
        EXPECT_TRUE(codes.insert(code).second) << code;
        EXPECT_TRUE(texts.insert(KraZipUtils::ReadFailureText(failure)).second) << code;
        EXPECT_FALSE(KraZipUtils::ReadFailureText(failure).empty()) << code;
    }
    EXPECT_STREQ(KraZipUtils::ReadFailureCode(Failure::None), "none");
    EXPECT_EQ(KraZipUtils::ReadFailureText(Failure::None), std::wstring());
    // A value outside the enum still gets a usable code instead of a null pointer.
    EXPECT_STREQ(KraZipUtils::ReadFailureCode(static_cast<Failure>(999)), "other");
    using Update = KraZipUtils::UpdateFailure;
    // The two enums are separate types, so the pairs are matched by hand. A cause later added to
    // both is compared only once it is listed here.
    const std::pair<Failure, Update> shared[] = {
        {Failure::PackageMissing, Update::PackageMissing},
        {Failure::PermissionDenied, Update::PermissionDenied},
        {Failure::PackageInUse, Update::PackageInUse},
        {Failure::NotARegularFile, Update::NotARegularFile},
        {Failure::NotAZipArchive, Update::NotAZipArchive},
        {Failure::DamagedPackage, Update::DamagedPackage},
        {Failure::LeadingBytes, Update::LeadingBytes},
        {Failure::OtherDirectory, Update::OtherDirectory},
        {Failure::DocumentTooLarge, Update::DocumentTooLarge},
        {Failure::FileSizeLimit, Update::FileSizeLimit},
        {Failure::PackageChanged, Update::PackageChanged},
        {Failure::Cancelled, Update::Cancelled},
        {Failure::Other, Update::Other},
    };
    for (const auto& [read, update] : shared)
        EXPECT_STREQ(KraZipUtils::ReadFailureCode(read), KraZipUtils::UpdateFailureCode(update));
}
