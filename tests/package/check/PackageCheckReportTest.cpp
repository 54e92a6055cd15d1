// PackageCheck through the library: the verdict on packages other writers made, and
// on hand-made ones, beside what unzip -t and Python's testzip() say of them.
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PackageCheck.h>
#include <orlabrix/Cancellation.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <functional>
#include <tuple>

using namespace orlabrix;
using namespace orlabrix::test;
using Kind = PackageCheck::FindingKind;
using Severity = PackageCheck::Severity;
using Verdict = PackageCheck::Verdict;

namespace {

const PackageCheck::Finding* findingOf(const PackageCheck::Report& report, Kind kind)
{
    const auto found = std::find_if(report.findings.begin(), report.findings.end(),
                                    [&](const PackageCheck::Finding& finding) { return finding.kind == kind; });
    return found == report.findings.end() ? nullptr : &*found;
}

std::size_t countOf(const PackageCheck::Report& report, Kind kind)
{
    return static_cast<std::size_t>(
        std::count_if(report.findings.begin(), report.findings.end(),
                      [&](const PackageCheck::Finding& finding) { return finding.kind == kind; }));
}

std::string findingsText(const PackageCheck::Report& report)
{
    std::string text;
    for (const PackageCheck::Finding& finding : report.findings)
        text += QString::fromStdWString(finding.entry + L": " + finding.message).toStdString() + "\n";
    return text;
}

// What the other tools say: unzip -tq exits 0 only when it finds nothing wrong;
// testzip() names the first bad entry, and a refused entry raises.
bool unzipRejects(const QString& path)
{
    return runProgram(QStringLiteral("unzip"), {QStringLiteral("-tq"), path}) != 0;
}

bool pythonRejects(const QString& path)
{
    return runProgram(QStringLiteral("python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral(
                           "import sys, zipfile\nsys.exit(1 if zipfile.ZipFile(sys.argv[1]).testzip() else 0)"),
                       path})
           != 0;
}

// A package at path written by Python's zipfile as z, with a script of its own
// (sys.argv[1] is the path): the names of hundreds of entries would not fit a Windows
// command line.
bool writeByScript(const QString& path, const QString& script)
{
    return zipWithPython(path, script) == 0;
}

} // namespace

// Each fault gives a finding of its kind on the right entry, with the right weight;
// the other tools' verdicts stand beside it, where they agree and where they do not.
TEST_F(PackageTest, CheckReportsEachFaultAsTheBestToolsDo)
{
    ORLABRIX_REQUIRE_PROGRAM("unzip");
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString family = QStringLiteral("CustomData/FamilyParameters.xml");
    const QString editor = QStringLiteral("CustomData/component_editor_version.xml");
    const struct
    {
        const char* fixture;
        Kind kind;
        Severity severity;
        QString entry;
        Verdict verdict;
        bool unzipRejects;
        bool pythonRejects;
        QString says;         // part of the message
        std::size_t many = 1; // findings of the kind
    } cases[] = {
        // Both others reject them.
        {"local-name-differs.zip", Kind::InconsistentHeaders, Severity::Problem, family, Verdict::Problems, true, true,
         QStringLiteral("local header")},
        {"local-names-differ.zip", Kind::InconsistentHeaders, Severity::Problem, family, Verdict::Problems, true, true,
         QStringLiteral("local header"), 2},
        {"overlapping-bomb.zip", Kind::Overlap, Severity::Problem, QStringLiteral("Data/zeros-0001.bin"),
         Verdict::Problems, true, true, QStringLiteral("'Data/zeros-0000.bin'")},
        // unzip rejects the CRC; neither looks at the sizes of a local header, which a
        // reader that goes by them would take.
        {"local-crc-differs.zip", Kind::InconsistentHeaders, Severity::Problem, editor, Verdict::Problems, true, false,
         QStringLiteral("local header")},
        {"local-size-differs.zip", Kind::InconsistentHeaders, Severity::Problem, editor, Verdict::Problems, false,
         false, QStringLiteral("local header")},
        // Bytes that belong to no entry: sound, with a warning.
        {"stub-in-front.zip", Kind::ExtraBytes, Severity::Warning, QString(), Verdict::Sound, false, false,
         QStringLiteral("62 bytes before the first entry")},
        {"gap-between-entries.zip", Kind::ExtraBytes, Severity::Warning, editor, Verdict::Sound, false, false,
         QStringLiteral("100 bytes before it, after '") + family + QLatin1Char('\'')},
        {"gap-before-directory.zip", Kind::ExtraBytes, Severity::Warning, editor, Verdict::Sound, false, false,
         QStringLiteral("100 bytes after it, before the central directory, belong to no entry")},
    // Sound, though it expands far beyond deflate.
#if !defined(Q_OS_WIN) // the prebuilt Windows libzip has no bzip2
        {"bzip2-zeros.zip", Kind::Expansion, Severity::Warning, QStringLiteral("Data/zeros.bin"), Verdict::Sound, false,
         false, QStringLiteral("(20971520 bytes from ")},
#endif
        // Methods this build does not read (unzip here reads Deflate64; Python reads
        // LZMA): a problem, named, not damage.
        {"lzma-document.zip", Kind::UnreadableMethod, Severity::Problem, family, Verdict::Problems, true, false,
         QStringLiteral("compressed with LZMA (method 14), which this build cannot read")},
        {"deflate64-entry.zip", Kind::UnreadableMethod, Severity::Problem, family, Verdict::Problems, false, true,
         QStringLiteral("compressed with Deflate64 (method 9), which this build cannot read")},
        {"aes-encrypted.zip", Kind::UnreadableMethod, Severity::Problem, family, Verdict::Problems, true, true,
         QStringLiteral("encrypted with WinZip AES-256")},
        {"unknown-method.zip", Kind::UnreadableMethod, Severity::Problem, family, Verdict::Problems, true, true,
         QStringLiteral("compressed with method 77, which this build cannot read")},
        // Both others pass it, but no extraction can make a file and a folder of one path.
        {"file-and-folder.zip", Kind::PathConflict, Severity::Problem, QStringLiteral("Data/part/"), Verdict::Problems,
         false, false, QStringLiteral("needs a folder where 'Data/part' needs a file")},
        // Both others read the 7 bytes there are and find them true to their CRC; the
        // size in both headers lies.
        {"declared-huge.zip", Kind::Damaged, Severity::Problem, QStringLiteral("Data/huge.bin"), Verdict::Problems,
         false, false, QStringLiteral("more than deflate gives from 8")},
        // Two central directories: libzip reads the earlier one, whose entries end
        // later; both others read the last, and find it sound.
        {"two-directories.zip", Kind::OtherDirectory, Severity::Problem, QString(), Verdict::Problems, false, false,
         QStringLiteral("another central directory than the one its last end record names")},
        // The last directory's name disagrees with its local header (unzip warns,
        // Python fails): libzip falls back to the stale one without a word.
        {"stale-directory.zip", Kind::OtherDirectory, Severity::Problem, QString(), Verdict::Problems, true, true,
         QStringLiteral("they see another package")},
        // A copy of the end record in the archive comment, which unzip and Python take
        // for the real one, 31 bytes after the directory's end.
        {"end-record-in-comment.zip", Kind::ExtraBytes, Severity::Problem, QString(), Verdict::Problems, true, true,
         QStringLiteral("31 bytes between the central directory and its end record")},
        {"gap-before-end-record.zip", Kind::ExtraBytes, Severity::Problem, QString(), Verdict::Problems, true, true,
         QStringLiteral("1 bytes between the central directory and its end record")},
        // This unzip takes the first of the two ZIP64 fields, as does Python; another
        // reader may take the second.
        {"local-zip64-twice.zip", Kind::InconsistentHeaders, Severity::Problem, family, Verdict::Problems, false, false,
         QStringLiteral("two extra fields of one kind")},
        // unzip refuses it; Python does not look at local extra fields.
        {"local-extra-overrun.zip", Kind::InconsistentHeaders, Severity::Problem, family, Verdict::Problems, true,
         false, QStringLiteral("runs past the header's extra fields")},
        // unzip refuses it; Python reads the Zip64 record's fields without its length.
        {"zip64-end-record-size.zip", Kind::InconsistentHeaders, Severity::Problem, QString(), Verdict::Problems, true,
         false, QStringLiteral("says it is 100 bytes long where it holds 44")},
        // unzip warns, Python fails.
        {"empty-entry-name-differs.zip", Kind::InconsistentHeaders, Severity::Problem, QStringLiteral("Data/"),
         Verdict::Problems, true, true, QStringLiteral("local header")},
        // Split archives: unzip refuses both; Python only the one whose Zip64 locator
        // counts the disks.
        {"split-archive.zip", Kind::NotAnArchive, Severity::Problem, QString(), Verdict::Problems, true, false,
         QStringLiteral("one part of a split zip archive")},
        {"zip64-split-archive.zip", Kind::NotAnArchive, Severity::Problem, QString(), Verdict::Problems, true, true,
         QStringLiteral("one part of a split zip archive")},
        {"surplus-descriptors.zip", Kind::NotAnArchive, Severity::Problem, QString(), Verdict::Problems, true, true,
         QStringLiteral("32 bytes between its entries that the archive's offsets leave out")},
        // A report, not an error: the header runs past the end of the file.
        {"local-name-past-end.zip", Kind::InconsistentHeaders, Severity::Problem, family, Verdict::Problems, true, true,
         QStringLiteral("runs past the end of the file")},
        // unzip refuses sizes of 2^64-1; Python reads the deflate stream to its end
        // and finds it true. Neither looks at a size larger than the file, for the
        // same reason.
        {"sizes-2-64.zip", Kind::Damaged, Severity::Problem, family, Verdict::Problems, true, false,
         QStringLiteral("its compressed size of 18446744073709551615 bytes runs past the end of the file")},
        // Both others read it; libzip refuses the byte after the extra fields.
        {"extra-field-trailing-ff.zip", Kind::NotAnArchive, Severity::Problem, QString(), Verdict::Problems, false,
         false,
         QStringLiteral("the extra fields of 'CustomData/FamilyParameters.xml' in its central directory are "
                        "followed by 1 bytes that are no extra field")},
        {"size-past-file.zip", Kind::Damaged, Severity::Problem, family, Verdict::Problems, false, false,
         QStringLiteral("its compressed size of 2000000000 bytes runs past the end of the file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path = dataFile(c.fixture);
        const QByteArray before = readFile(path);
        const PackageCheck::Report report = PackageCheck::Check(path.toStdWString());
        EXPECT_EQ(report.verdict, c.verdict) << findingsText(report);
        const PackageCheck::Finding* finding = findingOf(report, c.kind);
        ASSERT_NE(finding, nullptr) << findingsText(report);
        EXPECT_EQ(finding->severity, c.severity);
        EXPECT_EQ(qt(finding->entry), c.entry);
        EXPECT_TRUE(qt(finding->message).contains(c.says)) << qt(finding->message).toStdString();
        EXPECT_EQ(countOf(report, c.kind), c.many) << findingsText(report);
        // A method that cannot be read, or an alarming ratio, is not damage.
        if (c.kind == Kind::UnreadableMethod || c.kind == Kind::Expansion || c.kind == Kind::ExtraBytes) {
            EXPECT_EQ(findingOf(report, Kind::Damaged), nullptr) << findingsText(report);
        }
        // Nothing is told as what it is not: no overlap, no data put in front.
        EXPECT_EQ(findingOf(report, Kind::Overlap) == nullptr, c.kind != Kind::Overlap) << findingsText(report);
        EXPECT_FALSE(findingsText(report).find("put in front") != std::string::npos && c.kind != Kind::ExtraBytes)
            << findingsText(report);
        EXPECT_EQ(findingOf(report, Kind::Unreadable), nullptr) << findingsText(report);
        EXPECT_EQ(unzipRejects(path), c.unzipRejects);
        EXPECT_EQ(pythonRejects(path), c.pythonRejects);
        EXPECT_EQ(readFile(path), before);
    }
    expectNoTemporaryFolder();
}

// Of two central directories, the check reads the one that libzip's plain open reads
// (the stale one here), as the reading operations would, not the one its consistency
// check of the local headers might take, though the archive is laid out in that open;
// it tells them apart, and gives no facts of either (see
// CheckGivesNoFactsOfAPackageThatReadersSeeDifferently).
TEST_F(PackageTest, CheckOfTwoDirectoriesReadsTheOneThatThePlainOpenReads)
{
    for (const char* fixture : {"two-directories.zip", "stale-directory.zip"}) {
        SCOPED_TRACE(fixture);
        const PackageCheck::Report report = PackageCheck::Check(dataFile(fixture).toStdWString());
        EXPECT_EQ(report.entries, 2u);
        EXPECT_EQ(countOf(report, Kind::OtherDirectory), 1u) << findingsText(report);
    }
}

// Entries that keep to their method's bound but together expand past what the check
// reads are a problem, and cost no reading.
TEST_F(PackageTest, CheckLeavesAZipBombWithinItsMethodUnread)
{
    ORLABRIX_SKIP_ON_WINDOWS("the bomb is bzip2, which the prebuilt Windows libzip cannot read");
    int calls = 0;
    const PackageCheck::Report report =
        PackageCheck::Check(dataFile("bzip2-bomb.zip").toStdWString(), [&](std::uint64_t, std::uint64_t) { ++calls; });
    EXPECT_EQ(report.verdict, Verdict::Problems);
    const PackageCheck::Finding* bomb = findingOf(report, Kind::TooMuchData);
    ASSERT_NE(bomb, nullptr) << findingsText(report);
    EXPECT_EQ(qt(bomb->entry), QStringLiteral("Data/zeros.bin"));
    EXPECT_EQ(findingOf(report, Kind::Damaged), nullptr) << findingsText(report);
    EXPECT_EQ(report.documents[0].state, PackageCheck::DocumentState::WellFormed);
    EXPECT_LT(calls, 10); // the two documents, not 5 GiB in pieces of 64 KiB
}

// What other writers make, data descriptors and a self-extracting stub included,
// gives no finding but the stub's.
TEST_F(PackageTest, CheckFindsNothingInSoundPackagesOfOtherWriters)
{
    ORLABRIX_SKIP_ON_WINDOWS(
        "the host's sh would get this test's Windows paths inside its script, which wine does not translate");
    ORLABRIX_REQUIRE_PROGRAM("zip");
    // Info-ZIP writing to a pipe follows each entry with a signed data descriptor.
    const QString streamed = sandboxRoot() + QStringLiteral("/streamed.zip");
    ASSERT_EQ(runProgram(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("zip -q -r - . | cat > '%1'").arg(streamed)}, nullptr,
                         nullptr, sampleFolder()),
              0);
    // zip -A moves the offsets past a stub put in front, as for a self-extracting archive.
    const QString selfExtracting = sandboxRoot() + QStringLiteral("/self-extracting.zip");
    writeFile(selfExtracting, "#!/bin/sh\necho unpacking\nexit 0\n" + readFile(infoZipPackage()));
    ASSERT_EQ(runProgram(QStringLiteral("zip"), {QStringLiteral("-qA"), selfExtracting}), 0);

    const struct
    {
        QString path;
        std::size_t warnings;
    } cases[] = {
        {dataFile("python-deflated.zip"), 0},
        {dataFile("python-stored.zip"), 0},
        {dataFile("python-data-descriptor.zip"), 0},
        {infoZipPackage(), 0},
        {streamed, 0},
        {selfExtracting, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const PackageCheck::Report report = PackageCheck::Check(c.path.toStdWString());
        EXPECT_EQ(report.verdict, Verdict::Sound) << findingsText(report);
        EXPECT_EQ(report.findings.size(), c.warnings) << findingsText(report);
        if (c.warnings > 0) {
            EXPECT_EQ(report.findings.front().kind, Kind::ExtraBytes);
        }
        ASSERT_EQ(report.documents.size(), 2u);
        EXPECT_EQ(report.documents[0].state, PackageCheck::DocumentState::WellFormed);
        EXPECT_FALSE(report.categoryGuid.empty());
    }
}

// The report holds what the reading operations give, read from memory: no folder is
// made, not even the application data folder.
TEST_F(PackageTest, CheckGivesTheDocumentsFactsWithoutWritingAnything)
{
    const QString path = dataFile("python-deflated.zip");
    const PackageCheck::Report report = PackageCheck::Check(path.toStdWString());
    EXPECT_EQ(report.verdict, Verdict::Sound);
    EXPECT_EQ(report.entries, 6u);
    EXPECT_EQ(report.files, 4u);
    EXPECT_EQ(report.folders, 2u);
    EXPECT_EQ(report.bytes, 70321u);
    EXPECT_EQ(report.categoryGuid, L"{5a1d3c2e-0000-4000-8000-00000000a001}");
    EXPECT_EQ(report.projectAppName, L"Brix Studio");
    EXPECT_EQ(report.projectAppVersion, L"3.2.1");
    EXPECT_EQ(report.componentEditorVersion, L"1.4");
    EXPECT_FALSE(QFileInfo::exists(appDataFolder()));
    EXPECT_EQ(treeOf(homeFolder()), QStringList());
}

// Where the zip library reads another central directory than other tools, the reading
// operations give nothing, and so do the check's facts: the documents it read are not
// the ones other tools see, nor ones the client gets.
TEST_F(PackageTest, CheckGivesNoFactsOfAPackageThatReadersSeeDifferently)
{
    for (const char* name : {"two-directories.zip", "stale-directory.zip"}) {
        SCOPED_TRACE(name);
        const std::wstring path = dataFile(name).toStdWString();
        const PackageCheck::Report report = PackageCheck::Check(path);
        EXPECT_EQ(report.verdict, Verdict::Problems);
        EXPECT_EQ(report.categoryGuid, KraZipUtils::GetCategoryGuid(path));
        EXPECT_EQ(report.categoryGuid, L"");
        EXPECT_EQ(report.projectAppName, L"");
        EXPECT_EQ(report.projectAppVersion, L"");
        EXPECT_EQ(report.componentEditorVersion, L"");
        EXPECT_TRUE(std::none_of(report.findings.begin(), report.findings.end(), [](const auto& finding) {
            return finding.kind == Kind::NoCategory || finding.kind == Kind::NoAppInfo;
        })) << "the facts given up are not missing from the documents";
    }
}

// The hook sees the bytes grow to the total, and stops the check where it says so.
TEST_F(PackageTest, CheckTellsItsProgressAndStopsWhenAsked)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = largePackage({{familyParametersEntry, "<f><category GUID=\"g\"/></f>"},
                                       {editorVersionEntry, "<v><ProjectAppName>a</ProjectAppName></v>"}});
    std::uint64_t last = 0;
    std::uint64_t total = 0;
    bool monotonic = true;
    int calls = 0;
    const PackageCheck::Report whole =
        PackageCheck::Check(path.toStdWString(), [&](std::uint64_t done, std::uint64_t all) {
            monotonic = monotonic && done >= last;
            last = done;
            total = all;
            ++calls;
        });
    EXPECT_EQ(whole.verdict, Verdict::Sound);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(total, whole.bytes);
    EXPECT_EQ(last, whole.bytes);
    EXPECT_GT(calls, 40); // within entries, not only between them

    int seen = 0;
    std::atomic<bool> flag{false};
    Cancellation::SetCancellationFlag(&flag);
    const PackageCheck::Report stopped =
        PackageCheck::Check(path.toStdWString(), [&](std::uint64_t, std::uint64_t) { flag = ++seen >= 3; });
    Cancellation::SetCancellationFlag(nullptr);
    EXPECT_EQ(stopped.verdict, Verdict::Stopped);
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(stopped.documents.empty());
}

// A file where another entry needs a folder, in whichever order and at whatever depth;
// names that only look alike are no conflict.
TEST_F(PackageTest, CheckTellsAFileWhereAFolderMustBe)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString deep = QStringLiteral("a/") + QStringLiteral("b/").repeated(20000) + QStringLiteral("c.txt");
    const struct
    {
        QStringList names; // in the package's order, each a file but those ending in "/"
        QString entry;     // the one the conflict is told on; empty for none
        QString says;
    } cases[] = {
        {{QStringLiteral("a/b"), QStringLiteral("a/b/")},
         QStringLiteral("a/b/"),
         QStringLiteral("needs a folder where 'a/b' needs a file")},
        {{QStringLiteral("a/b/"), QStringLiteral("a/b")},
         QStringLiteral("a/b"),
         QStringLiteral("needs a file where 'a/b/' needs a folder")},
        {{QStringLiteral("a/b"), QStringLiteral("a/b/c/d.txt")},
         QStringLiteral("a/b/c/d.txt"),
         QStringLiteral("needs a folder where 'a/b' needs a file")},
        {{QStringLiteral("a/b/c/d.txt"), QStringLiteral("a/./b")},
         QStringLiteral("a/./b"),
         QStringLiteral("needs a file where 'a/b/c/d.txt' needs a folder")},
        {{QStringLiteral("a/b"), QStringLiteral("a/b!"), QStringLiteral("a/b.txt"), QStringLiteral("a/b/c")},
         QStringLiteral("a/b/c"),
         QStringLiteral("needs a folder where 'a/b' needs a file")},
        {{QStringLiteral("a/b"), QStringLiteral("a/bc/d"), QStringLiteral("a/b.txt"), QStringLiteral("a/")},
         QString(),
         QString()},
        {{QStringLiteral("a/b"), QStringLiteral("a/b")}, QString(), QString()},
        // Deep names cost their length, not its square (this one took 23 GB before).
        {{QStringLiteral("a/b"), deep}, deep, QStringLiteral("needs a folder where 'a/b' needs a file")},
        {{deep, deep.left(deep.size() - 6)}, deep.left(deep.size() - 6), QStringLiteral("needs a file where")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join(QLatin1Char(' ')).left(200).toStdString());
        QVector<ZipEntry> entries{{familyParametersEntry, "<f><category GUID=\"g\"/></f>"},
                                  {editorVersionEntry, "<v><ProjectAppName>a</ProjectAppName></v>"}};
        for (const QString& name : c.names)
            entries.append({name, name.endsWith(QLatin1Char('/')) ? QByteArray() : QByteArray("x")});
        const PackageCheck::Report report = PackageCheck::Check(package(entries).toStdWString());
        const PackageCheck::Finding* conflict = findingOf(report, Kind::PathConflict);
        if (c.entry.isEmpty()) {
            EXPECT_EQ(conflict, nullptr) << findingsText(report);
            continue;
        }
        ASSERT_NE(conflict, nullptr) << findingsText(report);
        EXPECT_EQ(qt(conflict->entry), c.entry);
        EXPECT_TRUE(qt(conflict->message).contains(c.says)) << qt(conflict->message).left(300).toStdString();
        EXPECT_EQ(report.verdict, Verdict::Problems);
    }
}

// A path that is no package, and a file that is no archive, are problems of the
// package as a whole.
TEST_F(PackageTest, CheckTellsAPathThatIsNoPackage)
{
    const struct
    {
        QString path;
        Kind kind;
        QString message;
    } cases[] = {
        {QString(), Kind::Unreadable, QStringLiteral("is an empty path")},
        {sandboxRoot() + QStringLiteral("/missing.zip"), Kind::Unreadable, QStringLiteral("does not exist")},
        {sandboxRoot(), Kind::Unreadable, QStringLiteral("is a folder, not a package")},
        {dataFile("not-a-zip.zip"), Kind::NotAnArchive, QStringLiteral("is not a zip archive")},
        {dataFile("truncated.zip"), Kind::NotAnArchive, QStringLiteral("is a damaged zip archive")},
        {dataFile("junk-in-front.zip"), Kind::NotAnArchive,
         QStringLiteral("has 62 bytes before its zip archive that the archive's offsets leave out (data put in front "
                        "without moving them), so it cannot be opened as it is")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const PackageCheck::Report report = PackageCheck::Check(c.path.toStdWString());
        EXPECT_EQ(report.verdict, Verdict::Problems);
        ASSERT_EQ(report.findings.size(), 1u);
        EXPECT_EQ(report.findings[0].kind, c.kind);
        EXPECT_EQ(qt(report.findings[0].message), c.message);
        EXPECT_EQ(qt(PackageCheck::ArchiveProblem(c.path.toStdWString())), c.message);
        EXPECT_TRUE(report.documents.empty());
    }
    EXPECT_EQ(PackageCheck::ArchiveProblem(dataFile("python-deflated.zip").toStdWString()), L"");
}

// A file that does not open as an archive is named alike by the check and the update.
TEST_F(PackageTest, CheckAndTheUpdateNameAFileThatDoesNotOpenAlike)
{
    using Failure = KraZipUtils::UpdateFailure;
    const QString document = sandboxRoot() + QStringLiteral("/new.xml");
    writeFile(document, "<family><category GUID=\"g\"/></family>");
    const struct
    {
        const char* fixture;
        Failure failure;
        QString says;
    } cases[] = {
        {"not-a-zip.zip", Failure::NotAZipArchive, QStringLiteral("is not a zip archive")},
        {"empty.zip", Failure::NotAZipArchive, QStringLiteral("is not a zip archive")},
        {"truncated.zip", Failure::DamagedPackage, QStringLiteral("is a damaged zip archive")},
        {"junk-in-front.zip", Failure::LeadingBytes, QStringLiteral("has 62 bytes before its zip archive")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path = sandboxRoot() + QLatin1Char('/') + QLatin1String(c.fixture);
        writeFile(path, readFile(dataFile(c.fixture)));
        KraZipUtils::UpdateReport report;
        EXPECT_FALSE(KraZipUtils::UpdateFamilyParameterXml(path.toStdWString(), document.toStdWString(), report));
        EXPECT_EQ(report.failure, c.failure);
        EXPECT_TRUE(qt(PackageCheck::Check(path.toStdWString()).findings.at(0).message).startsWith(c.says));
        EXPECT_EQ(readFile(path), readFile(dataFile(c.fixture)));
    }
}

// A stop asked for while a document is read or scanned, or while the layout is read,
// ends the check as Stopped, never as damage or a broken document.
TEST_F(PackageTest, CheckStoppedAtAnyStepSaysStopped)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QByteArray data(200000, 'x');
    const QByteArray family = "<f><category GUID=\"g\"/></f>";
    const QByteArray editor = "<v><ProjectAppName>a</ProjectAppName></v>";
    // The family parameters document last, so that its scan is the last step.
    const QString path = package(
        {{QStringLiteral("Data/one.bin"), data}, {editorVersionEntry, editor}, {familyParametersEntry, family}});
    const std::uint64_t beforeDocuments = static_cast<std::uint64_t>(data.size());
    const std::uint64_t all = beforeDocuments + static_cast<std::uint64_t>(editor.size() + family.size());
    const QString manyEntries = sandboxRoot() + QStringLiteral("/many.zip");
    ASSERT_TRUE(writeByScript(manyEntries, QStringLiteral("    for i in range(300):\n"
                                                          "        z.writestr('Data/%d.txt' % i, 'x')\n")));
    const struct
    {
        const char* what;
        QString package;
        std::uint64_t from; // the stop is asked for at the nth call told this much done or more
        int nth;
        std::uint64_t firstTotal; // the total told at the first call, 0 while the layout is read
    } cases[] = {
        // Told once at the end of the entry, once after it.
        {"before the documents' reading", path, beforeDocuments, 2, all},
        {"before the last document's scan", path, all, 1, all},
        {"while the layout is read", manyEntries, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> flag{false};
        Cancellation::SetCancellationFlag(&flag);
        std::uint64_t firstTotal = ~std::uint64_t(0);
        int calls = 0;
        const PackageCheck::Report report =
            PackageCheck::Check(c.package.toStdWString(), [&](std::uint64_t done, std::uint64_t total) {
                if (firstTotal == ~std::uint64_t(0))
                    firstTotal = total;
                if (done >= c.from && ++calls >= c.nth)
                    flag = true;
            });
        Cancellation::SetCancellationFlag(nullptr);
        EXPECT_EQ(report.verdict, Verdict::Stopped) << findingsText(report);
        EXPECT_EQ(firstTotal, c.firstTotal);
        EXPECT_EQ(findingOf(report, Kind::Damaged), nullptr) << findingsText(report);
        EXPECT_EQ(findingOf(report, Kind::MalformedDocument), nullptr) << findingsText(report);
        EXPECT_EQ(findingOf(report, Kind::Unreadable), nullptr) << findingsText(report);
    }
}

// The file taken away or replaced while its layout is read again: each said as it is.
TEST_F(PackageTest, CheckSaysWhyTheLayoutCouldNotBeReadAgain)
{
    ORLABRIX_SKIP_ON_WINDOWS("Windows does not let an open file be removed or replaced");
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // Many entries, so that the hook is asked while libzip compares the local
    // headers, and a last one that disagrees, so that the layout then opens the file
    // a second time.
    const QString path = sandboxRoot() + QStringLiteral("/many.zip");
    ASSERT_TRUE(writeByScript(path, QStringLiteral("    for i in range(300):\n"
                                                   "        z.writestr('a%03d.txt' % i, 'x')\n"
                                                   "    last = z.infolist()[-1].header_offset + 30\n"
                                                   "data = bytearray(open(sys.argv[1], 'rb').read())\n"
                                                   "data[last:last + 4] = b'b299'\n"
                                                   "open(sys.argv[1], 'wb').write(data)\n")));
    const QByteArray bytes = readFile(path);
    const QString other = sandboxRoot() + QStringLiteral("/other.zip");
    const struct
    {
        const char* what;
        std::function<void()> meanwhile;
        QString says;
    } cases[] = {
        {"removed", [&] { QFile::remove(path); },
         QStringLiteral("cannot be opened again to read where its entries lie")},
        {"replaced",
         [&] {
             writeFile(other, bytes);
             QFile::remove(path);
             QFile::rename(other, path);
         },
         QStringLiteral("changed while it was checked")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, bytes);
        bool done = false;
        const PackageCheck::Report report = PackageCheck::Check(path.toStdWString(), [&](std::uint64_t, std::uint64_t) {
            if (!done)
                c.meanwhile();
            done = true;
        });
        EXPECT_EQ(report.verdict, Verdict::Problems);
        const PackageCheck::Finding* unreadable = findingOf(report, Kind::Unreadable);
        ASSERT_NE(unreadable, nullptr) << findingsText(report);
        EXPECT_EQ(qt(unreadable->message), c.says);
    }
}

// Names that cannot be extracted on Windows are warnings on every platform, each
// entry told once, for its first component at fault; two entries that land on one
// file there only by case or trailing dots and spaces are told on the later, unless
// it is told as a duplicate already.
TEST_F(PackageTest, CheckTellsNamesThatWindowsCannotExtract)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString family = QStringLiteral("CustomData/FamilyParameters.xml");
    const QString longName = QString(256, QLatin1Char('n'));
    const struct
    {
        QString name;                  // in the package's order; a folder where it ends in "/"
        Kind kind;                     // Kind::Unreadable for no finding on the entry at all
        QString says;                  // part of the message
        Kind other = Kind::Unreadable; // a finding of another kind instead, where it has one
    } cases[] = {
        {QStringLiteral("Model/part.obj"), Kind::Unreadable, QString()},
        {QStringLiteral("Model/aux.obj"), Kind::WindowsDeviceName, QStringLiteral("'aux.obj' is the device name AUX")},
        {QStringLiteral("con/a.xml"), Kind::WindowsDeviceName, QStringLiteral("'con' is the device name CON")},
        {QStringLiteral("nul .txt"), Kind::WindowsDeviceName, QStringLiteral("the device name NUL")},
        {QStringLiteral("Logs/LPT\u00b2"), Kind::WindowsDeviceName, QStringLiteral("the device name LPT\u00b2")},
        {QStringLiteral("Logs/conout$.txt"), Kind::WindowsDeviceName, QStringLiteral("the device name CONOUT$")},
        {QStringLiteral("Logs/./prn/"), Kind::WindowsDeviceName, QStringLiteral("'prn' is the device name PRN")},
        {QStringLiteral("Parts/wheel?.obj"), Kind::WindowsCharacter, QStringLiteral("the character '?'")},
        {QStringLiteral("Parts/a:b"), Kind::WindowsCharacter, QStringLiteral("the character ':'")},
        // A tab: libzip reads the other control bytes of a name without the UTF-8 mark as
        // code page 437 ("•" for 7), and refuses them in one with the mark.
        {QStringLiteral("Parts/tab\t.txt"), Kind::WindowsCharacter, QStringLiteral("control character U+0009")},
        {QStringLiteral("Textures\\wood.png"), Kind::WindowsBackslash, QStringLiteral("'Textures\\wood.png' holds a")},
        {QStringLiteral("Notes./readme.txt"), Kind::WindowsTrailingDot, QStringLiteral("'Notes.' ends in a dot")},
        {QStringLiteral("Parts/x "), Kind::WindowsTrailingDot, QStringLiteral("'x ' ends in a dot or a space")},
        {QStringLiteral("Long/") + longName, Kind::WindowsLongName, QStringLiteral("is 256 UTF-16 code units long")},
        // One file on Windows: by case, by trailing dots, folders too.
        {QStringLiteral("Docs/Read.me"), Kind::Unreadable, QString()},
        {QStringLiteral("docs/READ.ME"), Kind::WindowsSameName, QStringLiteral("beside 'Docs/Read.me'")},
        {QStringLiteral("Data/"), Kind::Unreadable, QString()},
        {QStringLiteral("DATA/"), Kind::WindowsSameName, QStringLiteral("beside 'Data/'")},
        {QStringLiteral("CustomData/familyparameters.XML"), Kind::WindowsSameName,
         QStringLiteral("beside '") + family + QLatin1Char('\'')},
        // A duplicate here is a duplicate alone; a trailing dot is told for itself.
        {QStringLiteral("docs/READ.ME"), Kind::Unreadable, QString(), Kind::Duplicate},
        {QStringLiteral("Docs/Read.me."), Kind::WindowsTrailingDot, QStringLiteral("'Read.me.' ends in a dot")},
        // Apart on Windows too.
        {QStringLiteral("Docs/Readme"), Kind::Unreadable, QString()},
        {QStringLiteral("Docs/Read.me2"), Kind::Unreadable, QString()},
        {QStringLiteral("console.log"), Kind::Unreadable, QString()},
        {QStringLiteral("com10"), Kind::Unreadable, QString()},
    };
    QVector<ZipEntry> entries{{family, "<f><category GUID=\"g\"/></f>"},
                              {editorVersionEntry, "<v><ProjectAppName>a</ProjectAppName></v>"}};
    for (const auto& c : cases)
        entries.append({c.name, c.name.endsWith(QLatin1Char('/')) ? QByteArray() : QByteArray("x")});
    const PackageCheck::Report report = PackageCheck::Check(package(entries).toStdWString());
    EXPECT_EQ(report.verdict, Verdict::Sound) << findingsText(report);
    std::size_t told = 0;
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        const auto& c = cases[at];
        SCOPED_TRACE(c.name.left(80).toStdString());
        // The entries of one name are told apart by their order.
        const std::size_t earlier = static_cast<std::size_t>(
            std::count_if(cases, cases + at, [&](const auto& before) { return before.name == c.name; }));
        std::vector<const PackageCheck::Finding*> found;
        for (const PackageCheck::Finding& finding : report.findings) {
            if (qt(finding.entry) == c.name)
                found.push_back(&finding);
        }
        const bool expected = c.kind != Kind::Unreadable || c.other != Kind::Unreadable;
        if (!expected) {
            EXPECT_EQ(found.size(), earlier) << findingsText(report);
            continue;
        }
        ASSERT_GT(found.size(), earlier) << findingsText(report);
        const PackageCheck::Finding& finding = *found[earlier];
        ++told;
        if (c.other != Kind::Unreadable) {
            EXPECT_EQ(finding.kind, c.other) << findingsText(report);
            continue;
        }
        EXPECT_EQ(finding.kind, c.kind) << findingsText(report);
        EXPECT_EQ(finding.severity, Severity::Warning);
        EXPECT_TRUE(qt(finding.message).startsWith(QStringLiteral("cannot be extracted on Windows")))
            << qt(finding.message).toStdString();
        EXPECT_TRUE(qt(finding.message).contains(c.says)) << qt(finding.message).toStdString();
    }
    // Nothing more: each entry once, nothing on the documents.
    EXPECT_EQ(report.findings.size(), told) << findingsText(report);
    ASSERT_EQ(report.documents.size(), 2u);
    EXPECT_EQ(report.documents[0].state, PackageCheck::DocumentState::WellFormed);
    EXPECT_EQ(report.categoryGuid, L"g");
}

namespace {

// A package of 9,000 tiny entries, enough to be read on several threads, where the
// stored entries named in damaged have a byte of their data changed.
bool writeTinyEntries(const QString& path, const QString& damaged)
{
    return writeByScript(path,
                         QStringLiteral(
                             "    z.writestr('CustomData/FamilyParameters.xml', '<f><category GUID=\"g\"/></f>')\n"
                             "    z.writestr('CustomData/component_editor_version.xml',\n"
                             "               '<v><ProjectAppName>a</ProjectAppName></v>')\n"
                             "    for i in range(9000):\n"
                             "        z.writestr('Data/%04d.txt' % i, 'entry %d' % i,\n"
                             "                   zipfile.ZIP_STORED if i % 7 == 0 else zipfile.ZIP_DEFLATED)\n"
                             "    infos = {i.filename: i for i in z.infolist()}\n"
                             "data = bytearray(open(sys.argv[1], 'rb').read())\n"
                             "for name in [%1]:\n"
                             "    i = infos[name]\n"
                             "    data[i.header_offset + 30 + len(name)] ^= 1\n"
                             "open(sys.argv[1], 'wb').write(data)\n")
                             .arg(damaged));
}

// The lines of a script for writeByScript that write the package's two documents.
QString documentsScript()
{
    return QStringLiteral(
        "    z.writestr('CustomData/FamilyParameters.xml', '<f><category GUID=\"g\"/></f>')\n"
        "    z.writestr('CustomData/component_editor_version.xml', '<v><ProjectAppName>a</ProjectAppName></v>')\n");
}

} // namespace

// Among many tiny entries read together, each damaged one is found and named, wherever
// it lies, and nothing else is.
TEST_F(PackageTest, CheckFindsEachDamagedEntryAmongManyTinyOnes)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = sandboxRoot() + QStringLiteral("/tiny.zip");
    ASSERT_TRUE(writeTinyEntries(path, QStringLiteral("'Data/0000.txt', 'Data/4501.txt', 'Data/4508.txt', "
                                                      "'Data/8995.txt'")));
    const PackageCheck::Report report = PackageCheck::Check(path.toStdWString(), {});
    EXPECT_EQ(report.verdict, Verdict::Problems);
    EXPECT_EQ(report.entries, 9002u);
    std::vector<std::string> damaged;
    for (const PackageCheck::Finding& finding : report.findings) {
        if (finding.kind == Kind::Damaged) {
            damaged.push_back(QString::fromStdWString(finding.entry).toStdString());
            EXPECT_EQ(qt(finding.message), QStringLiteral("its bytes do not match the CRC stored with them"));
        }
    }
    EXPECT_EQ(damaged, (std::vector<std::string>{"Data/0000.txt", "Data/4501.txt", "Data/4508.txt", "Data/8995.txt"}))
        << findingsText(report);
    EXPECT_EQ(report.findings.size(), damaged.size()) << findingsText(report);
    EXPECT_EQ(report.categoryGuid, L"g");
}

// Among many entries, whose names are compared while they are read, a duplicate, a
// file where a folder must be and two names alike on Windows are each told, before
// the damaged entry that the reading finds; an entry told as a duplicate or a conflict
// is not told again as alike on Windows.
TEST_F(PackageTest, CheckOfManyEntriesTellsTheirNamesBeforeTheirDamage)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = sandboxRoot() + QStringLiteral("/names.zip");
    ASSERT_TRUE(writeByScript(
        path, documentsScript()
                  + QStringLiteral(
                      "    for i in range(5000):\n"
                      "        z.writestr('Data/%04d.txt' % i, 'entry %d' % i, zipfile.ZIP_STORED)\n"
                      "    for name in ['Data/2500.txt', 'Data/3000.txt/inner.txt', 'Data/data.txt', 'Data/DATA.txt',\n"
                      "                 'Data/DATA.txt', 'DATA/0007.txt/x', 'Data/0007.txt/x']:\n"
                      "        z.writestr(name, 'late', zipfile.ZIP_STORED)\n"
                      "    i = z.getinfo('Data/4004.txt')\n"
                      "data = bytearray(open(sys.argv[1], 'rb').read())\n"
                      "data[i.header_offset + 30 + len(i.filename)] ^= 1\n"
                      "open(sys.argv[1], 'wb').write(data)\n")));
    const PackageCheck::Report report = PackageCheck::Check(path.toStdWString(), {});
    EXPECT_EQ(report.verdict, Verdict::Problems);
    EXPECT_EQ(report.entries, 5009u);
    std::vector<std::pair<Kind, QString>> told;
    for (const PackageCheck::Finding& finding : report.findings)
        told.emplace_back(finding.kind, qt(finding.entry));
    const std::vector<std::pair<Kind, QString>> expected{
        {Kind::Duplicate, QStringLiteral("Data/2500.txt")},
        {Kind::PathConflict, QStringLiteral("Data/3000.txt/inner.txt")},
        {Kind::WindowsSameName, QStringLiteral("Data/DATA.txt")},
        {Kind::Duplicate, QStringLiteral("Data/DATA.txt")},
        {Kind::PathConflict, QStringLiteral("Data/0007.txt/x")},
        {Kind::Damaged, QStringLiteral("Data/4004.txt")},
    };
    EXPECT_EQ(told, expected) << findingsText(report);
    EXPECT_EQ(report.categoryGuid, L"g");
}

// Entries of some kilobytes, whose local headers libzip reads with their data skipped
// in between: each is read as written, and only the damaged one is told.
TEST_F(PackageTest, CheckReadsEntriesBetweenWhichTheReadingSkipsData)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    // Sizes that grow by a kilobyte each, so that the reads' windows end anywhere.
    const QString entries = QStringLiteral(
        "    import random\n"
        "    random.seed(7)\n"
        "    for i in range(80):\n"
        "        z.writestr('Data/%02d.bin' % i, random.randbytes(1500 + 997 * i),\n"
        "                   zipfile.ZIP_STORED if i % 3 else zipfile.ZIP_DEFLATED)\n"
        "    i = z.getinfo('Data/61.bin')\n");
    const QString damage = QStringLiteral(
        "data = bytearray(open(sys.argv[1], 'rb').read())\n"
        "data[i.header_offset + 30 + len(i.filename) + 1000] ^= 1\n"
        "open(sys.argv[1], 'wb').write(data)\n");
    const QString path = sandboxRoot() + QStringLiteral("/skips.zip");
    ASSERT_TRUE(writeByScript(path, documentsScript() + entries + damage));
    const PackageCheck::Report report = PackageCheck::Check(path.toStdWString(), {});
    EXPECT_EQ(report.entries, 82u);
    ASSERT_EQ(report.findings.size(), 1u) << findingsText(report);
    EXPECT_EQ(report.findings[0].kind, Kind::Damaged);
    EXPECT_EQ(qt(report.findings[0].entry), QStringLiteral("Data/61.bin"));
    EXPECT_EQ(report.categoryGuid, L"g");
}

// Names that Windows cannot extract are told alike among many entries, whose names
// are looked at while they are read, and among few: on the same entries, in the same
// words, each naming the component at fault.
TEST_F(PackageTest, CheckOfManyEntriesTellsWhatWindowsCannotExtractAsOfFew)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString odd = QStringLiteral(
        "    for name in ['Data/aux.txt', 'Data/a:b/c.txt', 'Data/ends.', 'Data/back\\\\slash.txt']:\n"
        "        z.writestr(name, 'odd', zipfile.ZIP_STORED)\n");
    const auto told = [&](int before, int after) {
        const QString path = sandboxRoot() + QStringLiteral("/windows-%1.zip").arg(before + after);
        EXPECT_TRUE(
            writeByScript(path,
                          documentsScript()
                              + QStringLiteral("    for i in range(%1):\n"
                                               "        z.writestr('Data/%05d.txt' % i, 'entry', zipfile.ZIP_STORED)\n")
                                    .arg(before)
                              + odd
                              + QStringLiteral("    for i in range(%1):\n"
                                               "        z.writestr('More/%05d.txt' % i, 'entry', zipfile.ZIP_STORED)\n")
                                    .arg(after)));
        const PackageCheck::Report report = PackageCheck::Check(path.toStdWString(), {});
        EXPECT_EQ(report.entries, static_cast<std::uint64_t>(before + after + 6));
        std::vector<std::tuple<Kind, QString, QString>> found;
        for (const PackageCheck::Finding& finding : report.findings)
            found.emplace_back(finding.kind, qt(finding.entry), qt(finding.message));
        return found;
    };
    const auto few = told(2, 2);
    ASSERT_EQ(few.size(), 4u);
    EXPECT_EQ(std::get<0>(few[0]), Kind::WindowsDeviceName);
    EXPECT_EQ(std::get<1>(few[0]), QStringLiteral("Data/aux.txt"));
    EXPECT_TRUE(std::get<2>(few[0]).contains(QStringLiteral("'aux.txt'"))) << qPrintable(std::get<2>(few[0]));
    EXPECT_EQ(std::get<0>(few[1]), Kind::WindowsCharacter);
    EXPECT_TRUE(std::get<2>(few[1]).contains(QStringLiteral("'a:b'"))) << qPrintable(std::get<2>(few[1]));
    EXPECT_EQ(std::get<0>(few[2]), Kind::WindowsTrailingDot);
    EXPECT_EQ(std::get<0>(few[3]), Kind::WindowsBackslash);
    EXPECT_EQ(told(3000, 3000), few);
}

// A stop asked for in the middle of many tiny entries ends the check as Stopped, with
// none of the entries not read told as damaged; the progress told never goes back.
TEST_F(PackageTest, CheckOfManyTinyEntriesStopsWhereAsked)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = sandboxRoot() + QStringLiteral("/tiny.zip");
    ASSERT_TRUE(writeTinyEntries(path, QString()));
    std::atomic<bool> flag{false};
    Cancellation::SetCancellationFlag(&flag);
    std::uint64_t last = 0;
    bool backwards = false;
    std::uint64_t whole = 0;
    int afterStop = 0; // calls after the stop was asked for
    const PackageCheck::Report report =
        PackageCheck::Check(path.toStdWString(), [&](std::uint64_t done, std::uint64_t total) {
            backwards = backwards || done < last;
            last = done;
            whole = total;
            if (total == 0 || done < total / 2)
                return;
            ++afterStop;
            flag = true;
        });
    Cancellation::SetCancellationFlag(nullptr);
    EXPECT_EQ(report.verdict, Verdict::Stopped) << findingsText(report);
    EXPECT_FALSE(backwards);
    EXPECT_LT(last, whole);
    // The reading stops at once, not after the entries left.
    EXPECT_LE(afterStop, 2);
    EXPECT_EQ(findingOf(report, Kind::Damaged), nullptr) << findingsText(report);
    EXPECT_EQ(findingOf(report, Kind::UnreadableDocument), nullptr) << findingsText(report);
}
