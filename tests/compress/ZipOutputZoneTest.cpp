// What a new archive carries over from the archive it is linked to, run with
// TZ=Europe/Berlin (ctest sets it) so that local time has a gap in spring. The
// archives are read back by Python's zipfile, which gives the stored fields as they
// are.
#include "support/RequiredProgram.h"
#include "support/TestSupport.h"
#include "support/ZipListing.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/ZipInput.h>
#include <orlabrix/ZipOutput.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcessEnvironment>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// The zone comes from TZ, which a Windows program does not read for its local time:
// under wine that is the wine server's zone, set when it started.
[[maybe_unused]] constexpr const char* zoneIsNotTz =
    "needs local time from TZ=Europe/Berlin, which a Windows program under wine does not take";

QString fixture(const char* name)
{
    return QStringLiteral(ORLABRIX_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

QString sandboxPath(const QString& name)
{
    const QString folder = sandboxRoot() + QStringLiteral("/zone");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// One entry's stored fields, as one line of text so that a difference reads well.
struct Archive
{
    QByteArray comment;
    QMap<QString, QString> entries; // name -> "date time system attributes method crc size"
};

Archive readArchive(const QString& zipPath)
{
    static const char script[] =
        "import json, sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    entries = {}\n"
        "    for i in z.infolist():\n"
        "        entries[i.filename] = '%04d-%02d-%02d %02d:%02d:%02d system %d attributes %#x method %d crc %08x size %d' % (\n"
        "            i.date_time + (i.create_system, i.external_attr, i.compress_type, i.CRC, i.file_size))\n"
        "        z.read(i)\n"
        "    print(json.dumps({'comment': z.comment.hex(), 'entries': entries}))\n";
    QByteArray output;
    QByteArray errors;
    EXPECT_EQ(runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), zipPath},
                         &output, &errors),
              0)
        << errors.constData();
    const QJsonObject read = QJsonDocument::fromJson(output).object();
    Archive archive;
    archive.comment = QByteArray::fromHex(read.value(QStringLiteral("comment")).toString().toLatin1());
    const QJsonObject entries = read.value(QStringLiteral("entries")).toObject();
    for (auto i = entries.begin(); i != entries.end(); ++i)
        archive.entries.insert(i.key(), i.value().toString());
    return archive;
}

// What the fixture's entries become: the stored fields unchanged, but for the times
// that name no moment of local time, which come back as the moment they are read as
// (the hour skipped in spring as the hour after it, 0/0 as the earliest time the
// format holds, month 15 of 2107 as the latest).
Archive expectedFrom(const Archive& source)
{
    Archive expected = source;
    const auto retime = [&](const QString& name, const char* from, const char* to) {
        QString& fields = expected.entries[name];
        ASSERT_TRUE(fields.startsWith(QLatin1String(from))) << qPrintable(fields);
        fields.replace(0, int(qstrlen(from)), QLatin1String(to));
    };
    retime(QStringLiteral("gap.txt"), "2024-03-31 02:30:00", "2024-03-31 03:30:00");
    retime(QStringLiteral("locked/inner/"), "2024-03-31 02:00:00", "2024-03-31 03:00:00");
    retime(QStringLiteral("zero.txt"), "1980-00-00 00:00:00", "1980-01-01 00:00:00");
    retime(QStringLiteral("void/"), "1980-00-00 00:00:00", "1980-01-01 00:00:00");
    retime(QStringLiteral("past-the-end.txt"), "2107-15-01 12:00:00", "2107-12-31 23:59:58");
    return expected;
}

void expectSameArchive(const Archive& written, const Archive& expected)
{
    EXPECT_EQ(written.comment.toHex().toStdString(), expected.comment.toHex().toStdString());
    EXPECT_EQ(QStringList(written.entries.keys()).join(QStringLiteral(", ")).toStdString(),
              QStringList(expected.entries.keys()).join(QStringLiteral(", ")).toStdString());
    for (auto i = expected.entries.begin(); i != expected.entries.end(); ++i) {
        SCOPED_TRACE(qPrintable(i.key()));
        EXPECT_EQ(written.entries.value(i.key()).toStdString(), i.value().toStdString());
    }
}

// The work folder's top level as the package update hands it over: files, then
// folders, each in ordinal order.
void putTopLevel(ZipOutput& output, const QString& folder)
{
    const QDir dir(folder);
    for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        EXPECT_TRUE(output.PutFileEntry(wide(dir.filePath(file)), wide(file))) << qPrintable(file);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        EXPECT_TRUE(output.PutDirEntry(wide(dir.filePath(sub)), wide(sub))) << qPrintable(sub);
}

} // namespace

// The zone is what makes the times below mean something: 02:30 on 31 March 2024
// does not exist in it.
TEST(ZipOutputZoneTest, RunsInATimeZoneWithAGapInSpring)
{
    ORLABRIX_SKIP_ON_WINDOWS(zoneIsNotTz);
    ASSERT_EQ(qgetenv("TZ"), QByteArray("Europe/Berlin"));
    const QDateTime before(QDate(2024, 3, 31), QTime(1, 59, 59), Qt::LocalTime);
    EXPECT_EQ(before.addSecs(1).time(), QTime(3, 0));
}

TEST(ZipOutputZoneTest, ALinkedArchiveCarriesItsCommentFolderAttributesAndTimes)
{
    ORLABRIX_SKIP_ON_WINDOWS(zoneIsNotTz);
    const Archive source = readArchive(fixture("carried-details.zip"));
    ASSERT_FALSE(source.comment.isEmpty());
    const QString work = sandboxPath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    ZipInput input;
    ASSERT_TRUE(input.OpenZipFile(wide(fixture("carried-details.zip"))));
    ASSERT_TRUE(input.TakeAll(wide(work)));

    const QString zipPath = sandboxPath(QStringLiteral("out.zip"));
    ZipOutput output;
    ASSERT_TRUE(output.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate));
    ASSERT_TRUE(output.CopyUnchangedEntriesFrom(input));
    putTopLevel(output, work);
    output.CloseZipFile();
    input.CloseZipFile();
    ASSERT_TRUE(output.IsComplete());

    expectSameArchive(readArchive(zipPath), expectedFrom(source));
    EXPECT_TRUE(unzipAccepts(zipPath));
}

// The same through the package update, its document replaced and all else carried.
TEST(ZipOutputZoneTest, ThePackageUpdateCarriesTheSame)
{
    ORLABRIX_SKIP_ON_WINDOWS(zoneIsNotTz);
    const QString package = sandboxPath(QStringLiteral("package.zip"));
    ASSERT_TRUE(QFile::copy(fixture("carried-details.zip"), package));
    const QByteArray document = "<?xml version=\"1.0\"?><family><category GUID=\"new\"/></family>\n";
    const QString documentPath = sandboxPath(QStringLiteral("new.xml"));
    writeFile(documentPath, document);
    ASSERT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(package), wide(documentPath)));

    Archive expected = expectedFrom(readArchive(fixture("carried-details.zip")));
    Archive written = readArchive(package);
    const QString documentName = QStringLiteral("CustomData/FamilyParameters.xml");
    ASSERT_TRUE(written.entries.contains(documentName));
    EXPECT_TRUE(written.entries.value(documentName).endsWith(QStringLiteral(" size %1").arg(document.size())));
    written.entries.remove(documentName);
    expected.entries.remove(documentName);
    expectSameArchive(written, expected);
    EXPECT_TRUE(unzipAccepts(package));
}

// A new archive takes only comments that libzip takes as text: one in a code page or
// with a NUL byte cannot be carried into it, and is not dropped either. The package
// update copies the archive as stored, comment and all.
TEST(ZipOutputZoneTest, ACommentThatCannotBeCarriedRefusesTheLink)
{
    ORLABRIX_SKIP_ON_WINDOWS(zoneIsNotTz);
    for (const char* name : {"legacy-comment.zip", "nul-comment.zip"}) {
        SCOPED_TRACE(name);
        ZipInput input;
        ASSERT_TRUE(input.OpenZipFile(wide(fixture(name))));
        const QString zipPath = sandboxPath(QStringLiteral("out.zip"));
        ZipOutput output;
        ASSERT_TRUE(output.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate));
        EXPECT_FALSE(output.CopyUnchangedEntriesFrom(input));
        output.CloseZipFile();
        EXPECT_FALSE(output.IsComplete());
        EXPECT_FALSE(QFileInfo::exists(zipPath));

        const QString package = sandboxPath(QStringLiteral("package.zip"));
        QFile::remove(package);
        ASSERT_TRUE(QFile::copy(fixture(name), package));
        const QString documentPath = sandboxPath(QStringLiteral("new.xml"));
        writeFile(documentPath, "<family/>");
        EXPECT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(package), wide(documentPath)));
        EXPECT_EQ(readArchive(package).comment.toHex().toStdString(),
                  readArchive(fixture(name)).comment.toHex().toStdString());
        EXPECT_EQ(entryNames(QFileInfo(package).path()),
                  (QStringList{QStringLiteral("new.xml"), QStringLiteral("package.zip")}));
    }
}

// A file or folder put from disk whose time the format cannot hold gets the nearest
// time it can, in local time as every entry time is; one inside the range, even by
// minutes of local time, keeps its own.
TEST(ZipOutputZoneTest, TimesOfPutFilesAndFoldersOutsideTheFormatAreClamped)
{
    ORLABRIX_SKIP_ON_WINDOWS(zoneIsNotTz);
    struct Case
    {
        const char* name; // a folder when it ends in "/"
        QDateTime modified;
        const char* stored;
    };
    const Case cases[] = {
        {"old.txt", QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC), "1980-01-01 00:00:00"},
        {"old/", QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC), "1980-01-01 00:00:00"},
        {"older.txt", QDateTime(QDate(1960, 6, 1), QTime(0, 0), Qt::UTC), "1980-01-01 00:00:00"},
        {"future.txt", QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC), "2107-12-31 23:59:58"},
        {"future/", QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC), "2107-12-31 23:59:58"},
        // 1979 in UTC, 1980 here.
        {"first-hour.txt", QDateTime(QDate(1980, 1, 1), QTime(0, 30), Qt::LocalTime), "1980-01-01 00:30:00"},
        {"last-hour/", QDateTime(QDate(2107, 12, 31), QTime(23, 30), Qt::LocalTime), "2107-12-31 23:30:00"},
        {"now.txt", QDateTime(QDate(2024, 1, 31), QTime(12, 0, 58), Qt::LocalTime), "2024-01-31 12:00:58"},
    };
    const QString work = sandboxPath(QStringLiteral("times"));
    ASSERT_TRUE(QDir().mkpath(work));
    const QString zipPath = sandboxPath(QStringLiteral("times.zip"));
    ZipOutput output;
    ASSERT_TRUE(output.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate));
    for (const Case& c : cases) {
        QString name = QString::fromLatin1(c.name);
        const bool folder = name.endsWith(QLatin1Char('/'));
        if (folder)
            name.chop(1);
        const QString path = work + QLatin1Char('/') + name;
        if (folder)
            ASSERT_TRUE(QDir().mkpath(path));
        else
            writeFile(path, "content");
        QByteArray errors;
        ASSERT_EQ(runProgram(QStringLiteral("touch"),
                             {QStringLiteral("-m"), QStringLiteral("-d"),
                              QStringLiteral("@%1").arg(c.modified.toSecsSinceEpoch()), path},
                             nullptr, &errors),
                  0)
            << errors.constData();
        ASSERT_EQ(QFileInfo(path).lastModified(), c.modified) << c.name;
        EXPECT_TRUE(folder ? output.PutDirEntry(wide(path), wide(name)) : output.PutFileEntry(wide(path), wide(name)))
            << c.name;
    }
    output.CloseZipFile();
    ASSERT_TRUE(output.IsComplete());

    const Archive written = readArchive(zipPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(written.entries.contains(name));
        EXPECT_EQ(written.entries.value(name).left(19).toStdString(), std::string(c.stored));
    }
}

#if defined(ORLABRIX_ZIP_OUTPUT_CHILD)
// Put times within a day of either end of the format's range, in UTC, are where the
// zone decides: each file and folder is stored as its local time where the format
// holds that, else as the nearer end. The archive is written by a child process given
// the zone in TZ.
TEST(ZipOutputZoneTest, PutTimesWithinADayOfTheFormatsEndsAreClampedInEachZone)
{
    const QDateTime moments[] = {
        QDateTime(QDate(1980, 1, 1), QTime(5, 0), Qt::UTC),    // inside by five hours
        QDateTime(QDate(1979, 12, 31), QTime(20, 0), Qt::UTC), // outside by four
        QDateTime(QDate(2107, 12, 31), QTime(20, 0), Qt::UTC), // inside by four
        QDateTime(QDate(2108, 1, 1), QTime(4, 0), Qt::UTC),    // outside by four
    };
    constexpr int count = sizeof moments / sizeof moments[0];
    struct Zone
    {
        const char* tz;
        const char* stored[count]; // the local time of each moment, or the nearer end
    };
    const Zone zones[] = {
        {"UTC", {"1980-01-01 05:00:00", "1980-01-01 00:00:00", "2107-12-31 20:00:00", "2107-12-31 23:59:58"}},
        // UTC+14 (the Etc zones' sign is POSIX's, the other way round).
        {"Etc/GMT-14", {"1980-01-01 19:00:00", "1980-01-01 10:00:00", "2107-12-31 23:59:58", "2107-12-31 23:59:58"}},
        // UTC-12.
        {"Etc/GMT+12", {"1980-01-01 00:00:00", "1980-01-01 00:00:00", "2107-12-31 08:00:00", "2107-12-31 16:00:00"}},
    };
    const QString work = sandboxPath(QStringLiteral("near-the-ends"));
    QStringList puts;
    for (int i = 0; i < count; ++i) {
        const QString file = work + QStringLiteral("/%1.txt").arg(i);
        const QString folder = work + QStringLiteral("/%1").arg(i);
        writeFile(file, "content");
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& path : {file, folder}) {
            QByteArray errors;
            ASSERT_EQ(runProgram(QStringLiteral("touch"),
                                 {QStringLiteral("-m"), QStringLiteral("-d"),
                                  QStringLiteral("@%1").arg(moments[i].toSecsSinceEpoch()), path},
                                 nullptr, &errors),
                      0)
                << errors.constData();
            ASSERT_EQ(QFileInfo(path).lastModified(), moments[i]) << qPrintable(path);
        }
        puts << file << QFileInfo(file).fileName() << folder << QFileInfo(folder).fileName() + QLatin1Char('/');
    }
    for (int z = 0; z < int(sizeof zones / sizeof zones[0]); ++z) {
        const Zone& zone = zones[z];
        SCOPED_TRACE(zone.tz);
        const QString zipPath = sandboxPath(QStringLiteral("zone-%1.zip").arg(z));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), QLatin1String(zone.tz));
        QByteArray output;
        QByteArray errors;
        ASSERT_EQ(runProgramWithEnvironment(environment, QStringLiteral(ORLABRIX_ZIP_OUTPUT_CHILD),
                                            QStringList{zipPath} + puts, &output, &errors),
                  0)
            << output.constData() << errors.constData();
        ASSERT_EQ(output.toStdString(), "complete\n");
        const Archive written = readArchive(zipPath);
        for (int i = 0; i < count; ++i) {
            for (const QString& name : {QStringLiteral("%1.txt").arg(i), QStringLiteral("%1/").arg(i)}) {
                SCOPED_TRACE(qPrintable(name));
                ASSERT_TRUE(written.entries.contains(name));
                EXPECT_EQ(written.entries.value(name).left(19).toStdString(), std::string(zone.stored[i]));
            }
        }
    }
}
#endif

// An archive that gets no entry still carries the comment.
TEST(ZipOutputZoneTest, AnArchiveWithoutEntriesKeepsTheComment)
{
    ORLABRIX_SKIP_ON_WINDOWS(zoneIsNotTz);
    ZipInput input;
    ASSERT_TRUE(input.OpenZipFile(wide(fixture("carried-details.zip"))));
    const QString zipPath = sandboxPath(QStringLiteral("out.zip"));
    ZipOutput output;
    ASSERT_TRUE(output.OpenZipFile(wide(zipPath), ZipOutput::EnZipCreate));
    ASSERT_TRUE(output.CopyUnchangedEntriesFrom(input));
    output.CloseZipFile();
    ASSERT_TRUE(output.IsComplete());
    const Archive written = readArchive(zipPath);
    EXPECT_TRUE(written.entries.isEmpty());
    EXPECT_EQ(written.comment, readArchive(fixture("carried-details.zip")).comment);
}
