// Many rounds of `orlabrix update-family` on a package that another writer replaces (a
// rename over it) or appends an entry to in place (Python's zipfile, mode "a") at a
// random moment, and three updates started together on one package. An update never
// exits 0 over a change it did not see: when it says it succeeded, the final package
// holds its document and, whenever the other writer's change stood at the path when
// that writer finished, that change too.
#include "package/UpdateFault.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

using namespace orlabrix::test;

namespace {

constexpr int roundsOfEach = 200;
// Rounds stop early past this, at least minimumRounds done.
constexpr qint64 timeBoundMs = 120000;
constexpr int minimumRounds = 40;

const char* const marker = "other-writer.txt";

// Appends an entry in place and says whether the file it wrote to still stood at the
// path once it was done ("kept"), or had been replaced meanwhile ("moved"). With a
// fourth and fifth argument it first makes the file argv[3], waits for the file
// argv[4] and then argv[5] microseconds, so that its start-up lies before the moment.
const char appendScript[] =
    "import os, sys, time, zipfile\n"
    "path = sys.argv[1]\n"
    "if len(sys.argv) > 5:\n"
    "    open(sys.argv[3], 'w').close()\n"
    "    while not os.path.exists(sys.argv[4]):\n"
    "        time.sleep(0.0002)\n"
    "    time.sleep(int(sys.argv[5]) / 1e6)\n"
    "with open(path, 'r+b') as f:\n"
    "    with zipfile.ZipFile(f, 'a') as z:\n"
    "        z.writestr(sys.argv[2], b'appended by the other writer')\n"
    "    f.flush()\n"
    "    kept = os.fstat(f.fileno()).st_ino == os.stat(path).st_ino\n"
    "print('kept' if kept else 'moved')\n";

// What the package at argv[1] holds: whether it reads whole, holds the document of
// argv[2] and the entry argv[3].
const char inspectScript[] =
    "import sys, zipfile\n"
    "try:\n"
    "    with zipfile.ZipFile(sys.argv[1]) as z:\n"
    "        whole = z.testzip() is None\n"
    "        names = set(z.namelist())\n"
    "        document = z.read('CustomData/FamilyParameters.xml') if 'CustomData/FamilyParameters.xml' in names else b''\n"
    "except Exception as error:\n"
    "    print('unreadable', error)\n"
    "    sys.exit(0)\n"
    "with open(sys.argv[2], 'rb') as f:\n"
    "    ours = document == f.read()\n"
    "print('whole' if whole else 'damaged', 'ours' if ours else 'theirs', 'marked' if sys.argv[3] in names else 'unmarked')\n";

struct Inspection
{
    bool whole = false;
    bool ours = false;   // holds the update's document
    bool marked = false; // holds the other writer's entry
    QString said;
};

Inspection inspect(const QString& package, const QString& document)
{
    QByteArray output;
    runProgram(QStringLiteral("python3"),
               {QStringLiteral("-c"), QString::fromLatin1(inspectScript), package, document, QLatin1String(marker)},
               &output);
    Inspection inspection;
    inspection.said = QString::fromUtf8(output.trimmed());
    const QStringList words = inspection.said.split(QLatin1Char(' '));
    inspection.whole = words.value(0) == QLatin1String("whole");
    inspection.ours = words.value(1) == QLatin1String("ours");
    inspection.marked = words.value(2) == QLatin1String("marked");
    return inspection;
}

// How long one update of the scene's package takes here, in microseconds.
qint64 updateTime(const UpdateFault::Scene& at)
{
    QElapsedTimer timer;
    timer.start();
    UpdateFault::restore(at);
    ChildProcess child;
    if (!child.start(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("update-family"), at.package, at.document},
                     at.output)
        || child.wait() != 0)
        return -1;
    return timer.nsecsElapsed() / 1000;
}

enum class Writer
{
    Rename,
    Append
};

} // namespace

TEST_F(UpdateFault, AnotherWritersChangeIsNeverLostUnderStress)
{
    const Scene at = makeScene(60, 1.0);
    ASSERT_FALSE(HasFailure());
    // The other writer's package: the source with an entry of its own.
    const QString other = sandboxRoot() + QStringLiteral("/other.zip");
    ASSERT_TRUE(QFile::copy(at.source, other));
    ASSERT_EQ(runProgram(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QString::fromLatin1(appendScript), other, QLatin1String(marker)}),
              0);
    const qint64 typical = updateTime(at);
    ASSERT_GT(typical, 0) << readFile(at.output).constData();

    const std::pair<Writer, const char*> writers[] = {
        {Writer::Rename, "another package renamed over it"},
        {Writer::Append, "an entry appended in place"},
    };
    for (const auto& [writer, what] : writers) {
        SCOPED_TRACE(what);
        QElapsedTimer elapsed;
        elapsed.start();
        int rounds = 0;
        int succeeded = 0;
        int refused = 0;
        int unseen = 0;
        for (; rounds < roundsOfEach && (rounds < minimumRounds || elapsed.elapsed() < timeBoundMs); ++rounds) {
            SCOPED_TRACE(rounds);
            ASSERT_TRUE(restore(at));
            const QString staged = at.folder + QStringLiteral("/.other-staged");
            if (writer == Writer::Rename) {
                ASSERT_TRUE(QFile::copy(other, staged));
            }
            // Anywhere from before the update has read the package to after it ended.
            const auto delay = QRandomGenerator::global()->bounded(static_cast<quint32>(typical * 3 / 2 + 1));
            const QString ready = sandboxRoot() + QStringLiteral("/writer-ready");
            const QString go = sandboxRoot() + QStringLiteral("/writer-go");
            const QString said = sandboxRoot() + QStringLiteral("/writer-said");
            QFile::remove(ready);
            QFile::remove(go);
            ChildProcess appender;
            if (writer == Writer::Append) {
                ASSERT_TRUE(appender.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                                           {QStringLiteral("-c"), QString::fromLatin1(appendScript), at.package,
                                            QLatin1String(marker), ready, go, QString::number(delay)},
                                           said));
                for (int waited = 0; waited < 30000 && !QFileInfo::exists(ready); ++waited)
                    QThread::usleep(1000);
                ASSERT_TRUE(QFileInfo::exists(ready)) << "the other writer did not start";
            }
            ChildProcess update;
            ASSERT_TRUE(update.start(QStringLiteral(ORLABRIX_CLI_PATH),
                                     {QStringLiteral("update-family"), at.package, at.document}, at.output));
            bool changeStands = true;
            if (writer == Writer::Rename) {
                QThread::usleep(delay);
                ASSERT_EQ(std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(at.package).constData()),
                          0);
            } else {
                writeFile(go);
                // A failed append (a package replaced under it while it read) or one into a
                // file that the update replaced meanwhile is not a change that stands.
                changeStands = appender.wait() == 0 && readFile(said).trimmed() == "kept";
                unseen += changeStands ? 0 : 1;
            }
            const int exitCode = update.wait();
            const Inspection now = inspect(at.package, at.document);
            ASSERT_TRUE(now.whole) << qPrintable(now.said);
            if (exitCode == 0) {
                ++succeeded;
                // Either the update ran wholly before a rename that then replaced its
                // result, or it saw the change and carried it.
                const bool replacedAfter = writer == Writer::Rename && readFile(at.package) == readFile(other);
                if (!replacedAfter) {
                    EXPECT_TRUE(now.ours) << "success claimed, but its document is not there: " << qPrintable(now.said);
                    if (changeStands) {
                        EXPECT_TRUE(now.marked) << "success claimed over the other writer's lost change";
                    }
                }
            } else {
                ++refused;
                EXPECT_EQ(exitCode, 1) << readFile(at.output).constData();
                // The other writer's package is what stands.
                if (writer == Writer::Rename) {
                    EXPECT_TRUE(readFile(at.package) == readFile(other));
                } else if (changeStands) {
                    EXPECT_TRUE(now.marked) << qPrintable(now.said);
                }
            }
            EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
            if (HasFailure())
                break;
        }
        std::printf(
            "%s: %d rounds, %d updates succeeded, %d refused, %d changes lost by a writer that held the "
            "package open\n",
            what, rounds, succeeded, refused, unseen);
        EXPECT_GE(rounds, minimumRounds);
    }
}

// Three updates started together on one package each run on what the one before left:
// all succeed, and the package holds one of their documents with every other entry.
TEST_F(UpdateFault, ThreeUpdatesStartedTogetherRunOneAfterTheOther)
{
    const Scene at = makeScene(60, 1.0);
    ASSERT_FALSE(HasFailure());
    QStringList documents;
    for (int i = 0; i < 3; ++i) {
        documents << sandboxRoot() + QStringLiteral("/documents/update-%1.xml").arg(i);
        writeFile(documents.last(), QStringLiteral("<family><category GUID=\"{%1}\"/></family>\n").arg(i).toUtf8());
    }
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(restore(at));
        ChildProcess updates[3];
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(updates[i].start(QStringLiteral(ORLABRIX_CLI_PATH),
                                         {QStringLiteral("update-family"), at.package, documents.at(i)},
                                         at.output + QString::number(i)));
        }
        int holding = -1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(updates[i].wait(), 0) << readFile(at.output + QString::number(i)).constData();
            if (verdict(at.package, at.source, documents.at(i)) == QLatin1String("new"))
                holding = i;
        }
        EXPECT_GE(holding, 0) << "the package holds none of the three documents whole";
        EXPECT_EQ(entryNames(at.folder), QStringList{QStringLiteral("package.zip")});
        if (HasFailure())
            break;
    }
}
