// ZipUpdate: a new version of an archive, every entry copied as stored by libzip in an
// order of the caller's, read back byte by byte (zip_headers.py), by Python's zipfile
// and by Info-ZIP's unzip.
#include "support/RequiredProgram.h"
#include "support/TestSupport.h"
#include "support/ZipListing.h"

#include <orlabrix/ZipInput.h>
#include <orlabrix/Cancellation.h>
#include <orlabrix/ZipUpdate.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(ORLABRIX_TEST_DATA_DIR "/") + QLatin1String(name);
}

// The folder is made on every call, the file is not: a name that has to be free for a new version
// is cleared by the test itself.
QString sandboxPath(const QString& name)
{
    const QString folder = sandboxRoot() + QStringLiteral("/update");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// This is the name that indexOf looks for in the fixtures and that the replaced or added entry is
// given, so a replacement in an archive that spells it the same way leaves the name as it was.
const std::wstring documentName = L"CustomData/FamilyParameters.xml";

// The archive read from a file, the new version written to another, with faults to
// order: reads or writes that fail, a new version that cannot be made or finished.
class Files : public ZipUpdate::FileAccess
{
public:
    // A failure to open is reported with EXPECT, because gtest's ASSERT macros return from the
    // function and cannot be used in a constructor.
    Files(const QString& archive, const QString& newVersion) : m_archive(archive), m_newVersion(newVersion)
    {
        EXPECT_TRUE(m_archive.open(QIODevice::ReadOnly));
    }

    // The switches are read at each call and not when the object is made, so a test can let
    // OpenZipFile pass and set one just before CloseZipFile.
    bool failReads = false;
    bool failCreation = false;
    int failWrite = 0; // the n-th write fails; 0 for none
    bool failFinish = false;
    // Counts every attempt, the failing one included. A whole run without faults thus gives the
    // number of its last write, which failWrite can then name.
    int writes = 0;
    // These three record which calls came and succeeded: created only if the file was really
    // opened, finished only if failFinish did not step in, discarded on every discard.
    bool created = false;
    bool finished = false;
    bool discarded = false;

    std::uint64_t ArchiveSize() override { return static_cast<std::uint64_t>(m_archive.size()); }
    std::int64_t ReadArchive(std::uint64_t offset, void* data, std::size_t length) override
    {
        // A negative result stands for failure here, whether ordered, from the seek or from
        // QFile::read. A short count near the end of the archive is passed on as it is.
        if (failReads || !m_archive.seek(static_cast<qint64>(offset)))
            return -1;
        return m_archive.read(static_cast<char*>(data), static_cast<qint64>(length));
    }
    bool CreateNewVersion() override
    {
        if (failCreation)
            return false;
        m_new.setFileName(m_newVersion);
        // NewOnly makes the open fail if the file already exists, so an old output is never
        // overwritten unnoticed. A test that uses the same path twice has to remove the file in
        // between.
        created = m_new.open(QIODevice::ReadWrite | QIODevice::NewOnly);
        return created;
    }
    bool WriteNewVersion(std::uint64_t offset, const void* data, std::size_t length) override
    {
        // An offset below the size rewrites earlier bytes and one equal to it appends. Both are
        // allowed, while a larger one would leave a gap that no write has filled.
        EXPECT_LE(static_cast<qint64>(offset), m_new.size()) << "a write past the end";
        // The count goes up before the comparison, so the first write is number 1 and a failWrite
        // of 0 matches none. The ordered failure returns before a byte is written.
        if (++writes == failWrite)
            return false;
        // A write that takes only part of the data counts as failed too.
        return m_new.seek(static_cast<qint64>(offset))
               && m_new.write(static_cast<const char*>(data), static_cast<qint64>(length))
                      == static_cast<qint64>(length);
    }
    bool FinishNewVersion() override
    {
        // Failing here leaves the file open and on disk, as a real fault at the last step would,
        // so only DiscardNewVersion can clear it away.
        if (failFinish)
            return false;
        m_new.close();
        finished = true;
        return true;
    }
    void DiscardNewVersion() override
    {
        // Closed before it is removed, since Windows does not delete a file that is still open
        // this way.
        m_new.close();
        QFile::remove(m_newVersion);
        discarded = true;
    }

private:
    QFile m_archive;
    QFile m_new;
    QString m_newVersion;
};

// Every entry's header fields as zip_headers.py reads them from the bytes, in the
// order of the central directory; the first object holds the archive comment.
std::vector<QJsonObject> headersOf(const QString& zipPath)
{
    QByteArray output;
    QByteArray errors;
    EXPECT_EQ(runProgram(QStringLiteral("python3"), {fixture("zip_headers.py"), zipPath}, &output, &errors), 0)
        << errors.constData();
    // The script prints one JSON object a line. The piece after the last newline is empty and is
    // skipped, as it would otherwise become an empty object and upset the count of entries.
    std::vector<QJsonObject> headers;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty())
            headers.push_back(QJsonDocument::fromJson(line).object());
    }
    return headers;
}

QString nameOf(const QJsonObject& header)
{
    // The name is stored as hex, which lets any bytes pass through JSON. It is read as UTF-8 here.
    return QString::fromUtf8(QByteArray::fromHex(header.value(QStringLiteral("name")).toString().toLatin1()));
}

std::uint64_t indexOf(const std::vector<QJsonObject>& headers, const QString& name)
{
    // Element 0 is the archive comment, so entry n of the archive is element n + 1 and the result
    // is one less than the position found. Of two entries with the same name the first is taken.
    for (std::size_t i = 1; i < headers.size(); ++i) {
        if (nameOf(headers[i]) == name)
            return i - 1;
    }
    // The test is marked as failed, but the function still has to return something; the caller
    // goes on with entry 0.
    ADD_FAILURE() << "no entry " << qPrintable(name);
    return 0;
}

std::vector<std::uint64_t> reversedOrder(std::size_t count)
{
    std::vector<std::uint64_t> order(count);
    // Counting up from the back gives the reversed order: for a count of 3, the last element gets
    // 0, the middle one 1 and the first one 2, which is {2, 1, 0}.
    std::iota(order.rbegin(), order.rend(), std::uint64_t{0});
    return order;
}

// The entries' contents as Python's zipfile reads them, which checks each CRC.
QMap<QByteArray, QByteArray> contents(const QString& zipPath)
{
    // Keyed by name, so neither the order of the entries nor a repeated name shows here. The order
    // is checked through headersOf.
    QMap<QByteArray, QByteArray> found;
    for (const ListedEntry& entry : listZip(zipPath))
        found.insert(entry.name, entry.md5);
    return found;
}

} // namespace

// Every header field of a copied entry stays as stored but for those libzip writes
// anew: the data descriptor bit (the sizes are known), the UTF-8 mark of a plain ASCII
// name. The replaced entry keeps its place and name.
TEST(ZipUpdateTest, CopiesEveryEntryAsStoredInTheOrderGiven)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    for (const char* name : {"header-details.zip", "python-data-descriptor.zip", "carried-details.zip"}) {
        SCOPED_TRACE(name);
        const std::vector<QJsonObject> before = headersOf(fixture(name));
        // The comment object and at least two entries: with a single entry the reversed order
        // would be the same as the old one.
        ASSERT_GT(before.size(), 2u);
        const QString out = sandboxPath(QStringLiteral("out.zip"));
        // CreateNewVersion refuses an existing file, and each round of the loop writes to the same
        // path.
        QFile::remove(out);
        Files files(fixture(name), out);
        ZipUpdate update;
        const std::vector<std::uint64_t> order = reversedOrder(before.size() - 1);
        ASSERT_TRUE(update.OpenZipFile(files, order)) << update.GetFailure();
        // An index into the old archive, which is also what ReplaceEntry takes. Where the entry
        // ends up follows from the order: in an archive of three, entry 0 comes out at position 2.
        const std::uint64_t document = indexOf(before, QString::fromStdWString(documentName));
        ASSERT_TRUE(update.ReplaceEntry(document, documentName, "<family>new</family>\n"));
        ASSERT_TRUE(update.CloseZipFile()) << update.GetFailure();
        EXPECT_TRUE(files.finished);
        EXPECT_FALSE(files.discarded);

        const std::vector<QJsonObject> after = headersOf(out);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[0], before[0]) << "the archive comment";
        for (std::size_t k = 0; k < order.size(); ++k) {
            // Position k of the new archive holds old entry order[k], and both lists are shifted
            // by one for the comment. With three entries, k = 0 compares after[1] with before[3].
            QJsonObject expected = before[order[k] + 1];
            QJsonObject found = after[k + 1];
            SCOPED_TRACE(qPrintable(nameOf(expected)));
            ASSERT_EQ(nameOf(found), nameOf(expected));
            // The replaced entry has new content and so new sizes and CRC. Its place and name were
            // checked just above, its content is checked through contents() below.
            if (order[k] == document)
                continue;
            const QString entry = nameOf(expected);
            const bool ascii = std::all_of(entry.cbegin(), entry.cend(), [](QChar c) { return c.unicode() < 0x80; });
            for (const char* field : {"flags", "local_flags"}) {
                // For example, flags of 0x0808 become 0x0800 here, and 0 after the next step if
                // the name is plain ASCII; a name with other letters keeps 0x0800.
                int flags = expected.value(QLatin1String(field)).toInt() & ~0x0008;
                if (ascii)
                    flags &= ~0x0800;
                expected.insert(QLatin1String(field), flags);
            }
            // Times that name no moment come back as the nearest the format holds.
            const auto clamped = [&](int date, int time) {
                // An entry's date and time stand both in its local header and in the central
                // directory, and the two have to agree after the copy.
                for (const char* field : {"date", "local_date"})
                    expected.insert(QLatin1String(field), date);
                for (const char* field : {"time", "local_time"})
                    expected.insert(QLatin1String(field), time);
            };
            // The date packs years since 1980, month and day into 7, 4 and 5 bits: 0x0021 is year
            // 0, month 1, day 1, so 1 January 1980, at midnight.
            if (entry == QLatin1String("zero.txt") || entry == QLatin1String("void/"))
                clamped(0x0021, 0);
            // 0xff9f is year 127, month 12, day 31, so 31 December 2107. 0xbf7d is hour 23, minute
            // 59 and 29 steps of two seconds, so 23:59:58.
            if (entry == QLatin1String("past-the-end.txt"))
                clamped(0xff9f, 0xbf7d);
            // QJsonObject keeps its keys sorted, so equal objects give equal text, and a failure
            // shows all the fields of both entries.
            EXPECT_EQ(QString::fromUtf8(QJsonDocument(found).toJson(QJsonDocument::Compact)).toStdString(),
                      QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact)).toStdString());
        }
        QMap<QByteArray, QByteArray> expected = contents(fixture(name));
        // Inserting under a name already in the map replaces its value, so just the document's
        // checksum changes and all other entries must read as before.
        expected.insert(QString::fromStdWString(documentName).toUtf8(),
                        QCryptographicHash::hash("<family>new</family>\n", QCryptographicHash::Md5).toHex());
        EXPECT_EQ(contents(out), expected);
        EXPECT_TRUE(unzipAccepts(out));
    }
}

// More than 65,535 entries: a central directory far beyond the end record's reach,
// found through the Zip64 end record, reordered whole.
TEST(ZipUpdateTest, ReordersAZip64ArchiveOfManyEntries)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString source = sandboxPath(QStringLiteral("many.zip"));
    // The document is written first, which makes it entry 0 for ReplaceEntry below. With the
    // 70,000 parts that makes 70,001 entries, and each part holds its own number, so mixed-up
    // contents would show.
    static const char script[] =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.writestr('CustomData/FamilyParameters.xml', b'<family/>')\n"
        "    for i in range(70000):\n"
        "        z.writestr('Data/%05d/part-%d.txt' % (i % 97, i), b'%d\\n' % i)\n";
    ASSERT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), source}), 0);
    ZipInput input;
    ASSERT_TRUE(input.OpenZipFile(wide(source)));
    const std::uint64_t count = input.GetEntryCount();
    ASSERT_EQ(count, 70001u);
    std::vector<std::uint64_t> order(count);
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    // The fixed seed makes the shuffle the same on each run with the same standard library, so a
    // failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // The names are gathered in the new order, so names[k] is what entry k of the written archive
    // must be called.
    std::vector<std::wstring> names;
    for (const std::uint64_t index : order) {
        ZipInput::EntryInfo info;
        ASSERT_TRUE(input.GetEntryInfo(index, info));
        names.push_back(info.name);
    }
    input.CloseZipFile();

    const QString out = sandboxPath(QStringLiteral("out.zip"));
    Files files(source, out);
    ZipUpdate update;
    ASSERT_TRUE(update.OpenZipFile(files, order)) << update.GetFailure();
    ASSERT_TRUE(update.ReplaceEntry(0, documentName, "<family>new</family>"));
    ASSERT_TRUE(update.CloseZipFile()) << update.GetFailure();

    ZipInput written;
    ASSERT_TRUE(written.OpenZipFile(wide(out)));
    ASSERT_EQ(written.GetEntryCount(), count);
    for (std::uint64_t k = 0; k < count; ++k) {
        ZipInput::EntryInfo info;
        ASSERT_TRUE(written.GetEntryInfo(k, info));
        // ASSERT stops at the first wrong name; one shift would otherwise be reported for tens of
        // thousands of entries.
        ASSERT_EQ(info.name, names[k]) << "at " << k;
    }
    std::uint64_t failed = 0;
    // The names alone would not show an entry whose data was copied from the wrong place, so the
    // contents are verified as well.
    EXPECT_EQ(written.VerifyAllEntries(failed), ZipInput::EnEntrySound) << failed;
    EXPECT_TRUE(unzipAccepts(out));
}

// A new entry comes last; a replaced one spelt otherwise than the name given takes it.
TEST(ZipUpdateTest, AddsANewEntryLastAndRenamesOneSpeltOtherwise)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString source = sandboxPath(QStringLiteral("source.zip"));
    writeZip(source, {{QStringLiteral("b.txt"), "b"}, {QStringLiteral("a.txt"), "a"}});
    const QString out = sandboxPath(QStringLiteral("out.zip"));
    {
        // The block ends the life of files, and with it the open handle on the source, before
        // writeZip writes that path again.
        Files files(source, out);
        ZipUpdate update;
        // The source holds b.txt and then a.txt, so {1, 0} puts a.txt first.
        ASSERT_TRUE(update.OpenZipFile(files, {1, 0}));
        ASSERT_TRUE(update.AddEntry(documentName, "<family/>"));
        ASSERT_TRUE(update.CloseZipFile()) << update.GetFailure();
    }
    EXPECT_EQ(zipNames(out),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QString::fromStdWString(documentName)}));

    writeZip(source, {{QStringLiteral("./CustomData//FamilyParameters.xml"), "<old/>"}, {QStringLiteral("z"), "z"}});
    QFile::remove(out);
    Files files(source, out);
    ZipUpdate update;
    ASSERT_TRUE(update.OpenZipFile(files, {0, 1}));
    // The entry is chosen by its index, so the odd spelling in the source does not matter; the
    // name given here is the one written.
    ASSERT_TRUE(update.ReplaceEntry(0, documentName, "<family/>"));
    ASSERT_TRUE(update.CloseZipFile()) << update.GetFailure();
    EXPECT_EQ(zipNames(out), (QStringList{QString::fromStdWString(documentName), QStringLiteral("z")}));
}

// What the caller asks wrongly is refused before anything is made.
TEST(ZipUpdateTest, RefusesAnOrderOrAnEntryThatDoesNotFit)
{
    const QString source = fixture("python-deflated.zip");
    const QString out = sandboxPath(QStringLiteral("out.zip"));
    // The archive has six entries, 0 to 5. The orders are in turn empty, one short, one too long,
    // with 4 twice and 5 left out, and with an index that no entry has.
    const std::vector<std::vector<std::uint64_t>> orders = {
        {}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 4}, {0, 1, 2, 3, 4, 9},
    };
    for (const std::vector<std::uint64_t>& order : orders) {
        SCOPED_TRACE(order.size());
        Files files(source, out);
        ZipUpdate update;
        EXPECT_FALSE(update.OpenZipFile(files, order));
        EXPECT_EQ(update.GetFailure(), ZipUpdate::EnBadOrder);
        EXPECT_FALSE(update.CloseZipFile());
        EXPECT_FALSE(files.created);
    }
    // One refused entry ends the whole update: the close that follows fails as not open, and the
    // caller's new version is never created. Each call gets fresh files and a fresh update, so the
    // refusals do not affect one another.
    const auto refused = [&](const std::function<bool(ZipUpdate&)>& give) {
        Files files(source, out);
        ZipUpdate update;
        EXPECT_TRUE(update.OpenZipFile(files, {0, 1, 2, 3, 4, 5}));
        EXPECT_FALSE(give(update));
        EXPECT_EQ(update.GetFailure(), ZipUpdate::EnBadEntry);
        EXPECT_FALSE(update.CloseZipFile());
        EXPECT_EQ(update.GetFailure(), ZipUpdate::EnNotOpen);
        EXPECT_FALSE(files.created);
    };
    // One past the last index, 5.
    refused([](ZipUpdate& update) { return update.ReplaceEntry(6, documentName, "x"); });
    refused([](ZipUpdate& update) { return update.AddEntry(documentName, "x"); });
    // A trailing slash marks a folder in a zip archive, which cannot take content.
    refused([](ZipUpdate& update) { return update.AddEntry(L"Thumbnails/", "x"); });
}

// libzip reads a NUL in a name as a space, so such an entry cannot be copied as stored.
TEST(ZipUpdateTest, ANameHoldingANulCannotBeCopied)
{
    Files files(fixture("nul-name.zip"), sandboxPath(QStringLiteral("out.zip")));
    ZipUpdate update;
    // The refusal comes on opening already, before any entry is given or anything is written.
    EXPECT_FALSE(update.OpenZipFile(files, {0, 1}));
    EXPECT_EQ(update.GetFailure(), ZipUpdate::EnUncopyableEntry);
    EXPECT_EQ(update.GetFailedEntry(), 1u);
}

// A fault of the caller's files at any step leaves no new version behind.
TEST(ZipUpdateTest, FaultsOfTheFilesLeaveNoNewVersion)
{
    // Larger than what one read takes in, so that the entries are read again later.
    const QString source = fixture("python-stored.zip");
    const QString out = sandboxPath(QStringLiteral("out.zip"));
    // How many writes an update takes is up to the code under test, so it is measured on a run
    // without faults and not fixed here.
    int writesOfAWholeUpdate = 0;
    {
        Files files(source, out);
        ZipUpdate update;
        ASSERT_TRUE(update.OpenZipFile(files, {0, 1, 2, 3, 4, 5}));
        ASSERT_TRUE(update.ReplaceEntry(1, documentName, "<family/>"));
        ASSERT_TRUE(update.CloseZipFile());
        writesOfAWholeUpdate = files.writes;
        // The path has to be free again for the runs below, which also check that no file is left
        // there.
        ASSERT_TRUE(QFile::remove(out));
    }
    // With fewer than two, the first and the last write would be the same case.
    ASSERT_GE(writesOfAWholeUpdate, 2);

    struct Fault
    {
        const char* what;
        // Each fault sets exactly one of the two hooks, which decides whether OpenZipFile or
        // CloseZipFile has to fail.
        std::function<void(Files&)> whenOpening;
        std::function<void(Files&)> whenClosing;
        ZipUpdate::EnFailure failure;
    };
    const Fault faults[] = {
        {"the archive cannot be read", [](Files& f) { f.failReads = true; }, nullptr, ZipUpdate::EnReadError},
        {"its entries cannot be read", nullptr, [](Files& f) { f.failReads = true; }, ZipUpdate::EnReadError},
        {"no new version can be made", nullptr, [](Files& f) { f.failCreation = true; }, ZipUpdate::EnWriteError},
        {"the first write fails", nullptr, [](Files& f) { f.failWrite = 1; }, ZipUpdate::EnWriteError},
        {"the last write fails", nullptr, [&](Files& f) { f.failWrite = writesOfAWholeUpdate; },
         ZipUpdate::EnWriteError},
        {"it cannot be finished", nullptr, [](Files& f) { f.failFinish = true; }, ZipUpdate::EnWriteError},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        Files files(source, out);
        if (fault.whenOpening)
            fault.whenOpening(files);
        ZipUpdate update;
        if (update.OpenZipFile(files, {0, 1, 2, 3, 4, 5})) {
            // A fault meant for opening should not get this far. Its whenClosing is empty, and
            // calling an empty std::function throws.
            ASSERT_FALSE(fault.whenOpening);
            ASSERT_TRUE(update.ReplaceEntry(1, documentName, "<family/>"));
            // Set only after the archive was opened and the entry taken, so that the fault can
            // strike nowhere but in CloseZipFile.
            fault.whenClosing(files);
            EXPECT_FALSE(update.CloseZipFile());
        }
        EXPECT_EQ(update.GetFailure(), fault.failure);
        EXPECT_FALSE(QFileInfo::exists(out));
        // A version that was created must be discarded, and one that never was must not be: if
        // creation fails both are false, if the first write fails both are true.
        EXPECT_EQ(files.discarded, files.created);
    }
}

// The calling thread's flag stops the writing, before it starts or midway, and no new
// version is left.
TEST(ZipUpdateTest, ACancellationLeavesNoNewVersion)
{
    const QString source = fixture("python-stored.zip");
    const QString out = sandboxPath(QStringLiteral("out.zip"));
    for (const bool midway : {false, true}) {
        SCOPED_TRACE(midway ? "midway" : "before");
        // Already set in the first round; in the second it starts clear and the progress observer
        // sets it.
        std::atomic<bool> stop{!midway};
        Cancellation::SetCancellationFlag(&stop);
        if (midway) {
            // The observer is a plain function with a context pointer, so the lambda captures
            // nothing and gets the flag through its first argument.
            Cancellation::SetProgressObserver(
                [](void* flag, int step, double done) {
                    if (step == 1 && done > 0.3)
                        static_cast<std::atomic<bool>*>(flag)->store(true);
                },
                &stop);
        }
        Files files(source, out);
        ZipUpdate update;
        // Opening and replacing succeed even with the flag already set; the cancellation is
        // reported by CloseZipFile.
        ASSERT_TRUE(update.OpenZipFile(files, {5, 4, 3, 2, 1, 0}));
        ASSERT_TRUE(update.ReplaceEntry(1, documentName, "<family/>"));
        EXPECT_FALSE(update.CloseZipFile());
        EXPECT_EQ(update.GetFailure(), ZipUpdate::EnCancelled);
        // With the flag set beforehand no file is made, so there is nothing to discard. Midway the
        // file exists already and has to be discarded.
        EXPECT_EQ(files.created, midway);
        EXPECT_EQ(files.discarded, midway);
        EXPECT_FALSE(QFileInfo::exists(out));
        // Both registrations point at stop, which ends with this round, so they are taken back
        // before it goes and before another test runs on this thread.
        Cancellation::SetProgressObserver(nullptr, nullptr);
        Cancellation::SetCancellationFlag(nullptr);
    }
}
