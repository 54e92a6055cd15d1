// A reading call extracts no document beyond its size limit, whether the package
// says so honestly or its header lies.
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PackageCheck.h>
#include <orlabrix/ZipInput.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

constexpr qint64 limit = qint64(256) * 1024 * 1024;
static_assert(limit == qint64(PackageCheck::MaxDocumentBytes), "the bound these tests try");

// A family parameters document of exactly size bytes, category GUID guid: blanks in
// texts of a mebibyte between empty elements, well-formed and within the bounds of the
// reading. As a package it is packed deflated beside an editor version document, by
// Python's zipfile a block at a time (about 260 KB on disk for 256 MiB).
enum class Form
{
    Package,
    File
};

void writeDocumentOfSize(Form form, const QString& path, qint64 size, const char* guid)
{
    static const char script[] =
        "import sys, zipfile\n"
        "kind, path, size, guid = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4].encode()\n"
        "head, tail = b'<f><category GUID=\"' + guid + b'\"/>', b'</f>'\n"
        "block = b' ' * ((1 << 20) - 4) + b'<p/>'\n"
        "body = size - len(head) - len(tail)\n"
        "def write(f):\n"
        "    f.write(head + b' ' * (body % len(block)))\n"
        "    for _ in range(body // len(block)):\n"
        "        f.write(block)\n"
        "    f.write(tail)\n"
        "if kind == 'file':\n"
        "    with open(path, 'wb') as f:\n"
        "        write(f)\n"
        "else:\n"
        "    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "        with z.open('CustomData/FamilyParameters.xml', 'w') as f:\n"
        "            write(f)\n"
        "        z.writestr('CustomData/component_editor_version.xml',\n"
        "                   b'<Version><ProjectAppName>Brix Studio</ProjectAppName></Version>')\n";
    QByteArray errors;
    EXPECT_EQ(runProgram(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QString::fromLatin1(script),
                          form == Form::File ? QStringLiteral("file") : QStringLiteral("zip"), path,
                          QString::number(size), QLatin1String(guid)},
                         nullptr, &errors),
              0)
        << errors.constData();
    if (form == Form::File) {
        EXPECT_EQ(QFileInfo(path).size(), size);
    }
}

QString packageWithDocumentOfSize(qint64 size)
{
    const QString path = sandboxRoot() + QStringLiteral("/packages/document-%1.zip").arg(size);
    QDir().mkpath(QFileInfo(path).path());
    writeDocumentOfSize(Form::Package, path, size, "{within}");
    return path;
}

// The declared size of the package's family parameters document; -1 where it has none.
qint64 documentSizeIn(const QString& package)
{
    ZipInput input;
    if (!input.OpenZipFile(wide(package)))
        return -1;
    for (std::uint64_t index = 0; index < input.GetEntryCount(); ++index) {
        ZipInput::EntryInfo info;
        if (input.GetEntryInfo(index, info) && qt(info.name) == familyParametersEntry)
            return static_cast<qint64>(info.size);
    }
    return -1;
}

// What the update said, as "updated" or the failure's code.
std::string updateOutcome(const QString& package, const QString& document)
{
    KraZipUtils::UpdateReport report;
    if (KraZipUtils::UpdateFamilyParameterXml(wide(package), wide(document), report))
        return "updated";
    return std::string(KraZipUtils::UpdateFailureCode(report.failure)) + " " + qt(report.subject).toStdString();
}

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

// The bound is "no more than 256 MiB": a document of exactly that size is read whole.
// (One test for each size, so that the process holds one such document at a time.)
TEST_F(PackageTest, ADocumentOfExactlyTheSizeLimitIsRead)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = packageWithDocumentOfSize(limit);
    ASSERT_FALSE(HasFailure());
    {
        const std::string document = KraZipUtils::GetFamilyParametersXml(wide(path));
        EXPECT_EQ(static_cast<qint64>(document.size()), limit);
        const std::string head = "<f><category GUID=\"{within}\"/>";
        EXPECT_EQ(document.substr(0, head.size()), head);
        EXPECT_EQ(document.substr(document.size() < 8 ? 0 : document.size() - 8), "<p/></f>");
    }
    EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), L"{within}");
    expectNoTemporaryFolder();
}

TEST_F(PackageTest, ADocumentOneByteOverTheSizeLimitIsNotRead)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString path = packageWithDocumentOfSize(limit + 1);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(KraZipUtils::GetFamilyParametersXml(wide(path)).empty());
    EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), std::wstring());
    expectNoTemporaryFolder();
}

// The update takes a new document of exactly 256 MiB, as the reading operations would
// read it back, and refuses one a byte longer, the package left as it was.
TEST_F(PackageTest, TheUpdateTakesADocumentOfExactlyTheSizeLimit)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString target = package({{familyParametersEntry, "<f><category GUID=\"{old}\"/></f>"}});
    const QString document = sandboxRoot() + QStringLiteral("/documents/exact.xml");
    QDir().mkpath(QFileInfo(document).path());
    writeDocumentOfSize(Form::File, document, limit, "{exact}");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(updateOutcome(target, document), "updated");
    EXPECT_EQ(documentSizeIn(target), limit);
    EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(target)), L"{exact}");
}

TEST_F(PackageTest, TheUpdateRefusesADocumentOneByteOverTheSizeLimit)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString target = package({{familyParametersEntry, "<f><category GUID=\"{old}\"/></f>"}});
    const QByteArray before = readFile(target);
    const QString document = sandboxRoot() + QStringLiteral("/documents/over.xml");
    QDir().mkpath(QFileInfo(document).path());
    writeDocumentOfSize(Form::File, document, limit + 1, "{over}");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(updateOutcome(target, document), "document_too_large " + document.toStdString());
    EXPECT_EQ(readFile(target), before);
}

#if defined(Q_OS_LINUX)
// The bytes read count, not the size the system reports: /proc/self/pagemap says it is
// empty and reads on for gigabytes.
TEST_F(PackageTest, TheUpdateRefusesADocumentThatReadsLongerThanItsSizeSays)
{
    const QString document = QStringLiteral("/proc/self/pagemap");
    if (!QFileInfo(document).isFile() || QFileInfo(document).size() != 0)
        GTEST_SKIP() << "needs /proc/self/pagemap, a file that says it is empty";
    {
        QFile probe(document);
        if (!probe.open(QIODevice::ReadOnly) || probe.read(limit / 256).size() != limit / 256)
            GTEST_SKIP() << "/proc/self/pagemap does not read here";
    }
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString target = package({{familyParametersEntry, "<f><category GUID=\"{old}\"/></f>"}});
    const QByteArray before = readFile(target);
    EXPECT_EQ(updateOutcome(target, document), "document_too_large " + document.toStdString());
    EXPECT_EQ(readFile(target), before);
}
#endif

// The check reads a document of exactly 256 MiB as XML and leaves one a byte longer
// unread, as the reading operations do.
class SizeLimitCheck : public PackageTest
{
protected:
    // The lines that orlabrix check prints of a package with a document of size bytes.
    static QStringList checkLines(qint64 size, int exitCode)
    {
        const QString path = packageWithDocumentOfSize(size);
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), path}, &output, &errors),
                  exitCode)
            << output.constData() << errors.constData();
        return QString::fromUtf8(output).split(QLatin1Char('\n'));
    }
};

TEST_F(SizeLimitCheck, CheckReadsADocumentOfExactlyTheSizeLimit)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QStringList lines = checkLines(limit, 0);
    EXPECT_TRUE(lines.contains(QLatin1String("document: CustomData/FamilyParameters.xml: well-formed")))
        << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(lines.contains(QLatin1String("category: {within}"))) << qPrintable(lines.join(QLatin1Char('\n')));
}

TEST_F(SizeLimitCheck, CheckLeavesADocumentOneByteOverTheSizeLimitUnread)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QStringList lines = checkLines(limit + 1, 1);
    EXPECT_TRUE(
        lines.contains(QLatin1String("document: CustomData/FamilyParameters.xml: unreadable: larger than "
                                     "the 268435456 bytes the reading operations take")))
        << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(lines.contains(QLatin1String("category: none"))) << qPrintable(lines.join(QLatin1Char('\n')));
}
