#include "Command.h"

#include "Console.h"
#include "Output.h"
#include "ProgressLine.h"
#include "UnreachableNames.h"

#include <orlabrix/Cancellation.h>
#include <orlabrix/PackageCheck.h>
#include <orlabrix/ZipInput.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace orlabrix::cli {

namespace {

using Kind = PackageCheck::FindingKind;

const QString recursiveOption = QStringLiteral("-r, --recursive");
const QString globOption = QStringLiteral("--glob");
const QString jobsOption = QStringLiteral("-j, --jobs");

QString number(std::uint64_t value)
{
    return QLocale::c().toString(static_cast<qulonglong>(value));
}

// With a thousands separator, for the summary a person reads.
QString count(std::uint64_t value)
{
    QLocale english(QLocale::English);
    return english.toString(static_cast<qulonglong>(value));
}

QString plural(std::uint64_t count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(number(count), count == 1 ? one : many);
}

QString kindWord(Kind kind)
{
    switch (kind) {
    case Kind::Damaged:
        return QStringLiteral("damaged");
    case Kind::Unsafe:
        return QStringLiteral("unsafe");
    case Kind::UnreadableMethod:
        return QStringLiteral("method");
    case Kind::InconsistentHeaders:
        return QStringLiteral("inconsistent");
    case Kind::Overlap:
        return QStringLiteral("overlap");
    case Kind::PathConflict:
        return QStringLiteral("conflict");
    case Kind::LegacyName:
        return QStringLiteral("legacy-name");
    case Kind::Duplicate:
        return QStringLiteral("duplicate");
    case Kind::ExtraBytes:
        return QStringLiteral("extra-bytes");
    case Kind::Expansion:
        return QStringLiteral("expands");
    case Kind::TooMuchData:
        return QStringLiteral("bomb");
    case Kind::MissingDocument:
    case Kind::UnreadableDocument:
    case Kind::MalformedDocument:
        return QStringLiteral("document");
    case Kind::NoCategory:
        return QStringLiteral("category");
    case Kind::NoAppInfo:
        return QStringLiteral("app-info");
    case Kind::NotAnArchive:
        return QStringLiteral("archive");
    case Kind::WindowsBackslash:
        return QStringLiteral("windows-backslash");
    case Kind::WindowsCharacter:
        return QStringLiteral("windows-character");
    case Kind::WindowsDeviceName:
        return QStringLiteral("windows-device");
    case Kind::WindowsTrailingDot:
        return QStringLiteral("windows-trailing");
    case Kind::WindowsLongName:
        return QStringLiteral("windows-long");
    case Kind::WindowsSameName:
        return QStringLiteral("windows-same-name");
    case Kind::Unreadable:
        break;
    case Kind::OtherDirectory:
        return QStringLiteral("directory");
    }
    return QStringLiteral("unreadable");
}

bool isDocumentKind(Kind kind)
{
    return kind == Kind::MissingDocument || kind == Kind::UnreadableDocument || kind == Kind::MalformedDocument;
}

// Said of the package as a whole: its path comes first.
bool isPackageKind(Kind kind)
{
    return kind == Kind::NotAnArchive || kind == Kind::Unreadable;
}

bool isAfterDocuments(Kind kind)
{
    return kind == Kind::NoCategory || kind == Kind::NoAppInfo;
}

QString findingLine(const PackageCheck::Finding& finding)
{
    const QString message = QString::fromStdWString(finding.message);
    if (finding.entry.empty())
        return QStringLiteral("%1: %2").arg(kindWord(finding.kind), message);
    return QStringLiteral("%1: %2: %3")
        .arg(kindWord(finding.kind), quoted(QString::fromStdWString(finding.entry)), message);
}

QString documentState(PackageCheck::DocumentState state)
{
    switch (state) {
    case PackageCheck::DocumentState::WellFormed:
        return QStringLiteral("well-formed");
    case PackageCheck::DocumentState::Missing:
        return QStringLiteral("missing");
    case PackageCheck::DocumentState::Unreadable:
        return QStringLiteral("unreadable");
    case PackageCheck::DocumentState::NotWellFormed:
        break;
    }
    return QStringLiteral("not well-formed");
}

// A report as the command prints it: the text of one package alone (every line),
// the lines of one among many (the verdict, then each finding indented), and JSON.
struct Shown
{
    QString package;
    QByteArray text;
    QByteArray brief;
    QJsonObject json;
    std::uint64_t problems = 0;
    std::uint64_t warnings = 0;
    std::uint64_t bytes = 0;
    bool unreadable = false; // no package file to read at all
};

// The stored bytes of the entries whose names are not stored as UTF-8, by the name
// that the report gives them (their code page 437 reading), the first of one name:
// only the archive tells them.
std::map<std::wstring, QByteArray> legacyNameBytes(const QString& package, const PackageCheck::Report& report)
{
    std::map<std::wstring, QByteArray> bytes;
    if (std::none_of(report.findings.begin(), report.findings.end(),
                     [](const PackageCheck::Finding& f) { return f.kind == Kind::LegacyName; }))
        return bytes;
    ZipInput archive;
    if (!archive.OpenZipFile(package.toStdWString()))
        return bytes;
    const std::uint64_t entries = archive.GetEntryCount();
    for (std::uint64_t index = 0; index < entries; ++index) {
        ZipInput::EntryInfo info;
        if (archive.GetEntryInfo(index, info) && info.legacyName)
            bytes.emplace(info.name, QByteArray::fromStdString(info.storedName));
    }
    return bytes;
}

// pathBytes, where the locale's encoding cannot carry the package's path (it is then
// shown with those bytes as \xNN); json, where the JSON is wanted, which then tells
// the bytes of such a path and of each entry name not stored as UTF-8: their text
// alone cannot tell "\xff" written out from the byte.
Shown show(const QString& package, const PackageCheck::Report& report, const QByteArray& pathBytes, bool json)
{
    const std::map<std::wstring, QByteArray> nameBytes =
        json ? legacyNameBytes(package, report) : std::map<std::wstring, QByteArray>();
    Shown shown;
    shown.package = package;
    shown.bytes = report.bytes;
    QJsonArray problems;
    QJsonArray warnings;
    QStringList lines; // of the findings, for many packages
    for (const PackageCheck::Finding& finding : report.findings) {
        const bool problem = finding.severity == PackageCheck::Severity::Problem;
        (problem ? shown.problems : shown.warnings) += 1;
        QString detail = QString::fromStdWString(finding.message);
        if (isPackageKind(finding.kind))
            detail = quoted(package) + QLatin1Char(' ') + detail;
        QJsonObject object{{QStringLiteral("kind"), kindWord(finding.kind)},
                           {QStringLiteral("entry"), jsonText(QString::fromStdWString(finding.entry))},
                           {QStringLiteral("detail"), detail}};
        const auto stored = nameBytes.find(finding.entry);
        if (stored != nameBytes.end())
            object.insert(QStringLiteral("entryBytes"), hexBytes(stored->second));
        (problem ? problems : warnings).append(object);
        lines += isPackageKind(finding.kind) ? detail : findingLine(finding);
    }

    const auto packageFinding = std::find_if(report.findings.begin(), report.findings.end(),
                                             [](const PackageCheck::Finding& f) { return isPackageKind(f.kind); });
    QString verdict;
    if (packageFinding != report.findings.end()) {
        shown.unreadable = packageFinding->kind == Kind::Unreadable;
        verdict =
            QStringLiteral("problem: %1 %2").arg(quoted(package), QString::fromStdWString(packageFinding->message));
        lines.clear();
    } else if (shown.problems == 0) {
        verdict = QStringLiteral("ok: %1: %2 checked, no problem")
                      .arg(quoted(package), plural(report.entries, QStringLiteral("entry"), QStringLiteral("entries")));
    } else {
        verdict =
            QStringLiteral("problem: %1: %2")
                .arg(quoted(package), plural(shown.problems, QStringLiteral("problem"), QStringLiteral("problems")));
    }
    if (shown.warnings > 0 && packageFinding == report.findings.end())
        verdict += QStringLiteral(", ") + plural(shown.warnings, QStringLiteral("warning"), QStringLiteral("warnings"));

    shown.brief = line(verdict);
    for (const QString& text : lines)
        shown.brief += line(QStringLiteral("  ") + text);

    QJsonObject& object = shown.json;
    object.insert(QStringLiteral("package"), package);
    if (!pathBytes.isEmpty())
        object.insert(QStringLiteral("packageBytes"), hexBytes(pathBytes));
    object.insert(QStringLiteral("problems"), problems);
    object.insert(QStringLiteral("warnings"), warnings);
    object.insert(QStringLiteral("ok"), shown.problems == 0);
    object.insert(QStringLiteral("verdict"), verdict);
    if (packageFinding != report.findings.end()) {
        shown.text = line(verdict);
        return shown;
    }

    QByteArray& text = shown.text;
    text = line(QStringLiteral("entries: %1 (%2, %3, %4 bytes)")
                    .arg(number(report.entries))
                    .arg(plural(report.files, QStringLiteral("file"), QStringLiteral("files")),
                         plural(report.folders, QStringLiteral("folder"), QStringLiteral("folders")),
                         number(report.bytes)));
    for (const PackageCheck::Finding& finding : report.findings) {
        if (!isDocumentKind(finding.kind) && !isAfterDocuments(finding.kind))
            text += line(findingLine(finding));
    }
    QJsonArray documents;
    for (const PackageCheck::Document& document : report.documents) {
        const QString name = QString::fromStdWString(document.name);
        const QString detail = QString::fromStdWString(document.detail);
        text += line(QStringLiteral("document: %1: %2%3")
                         .arg(name, documentState(document.state),
                              detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
        documents.append(QJsonObject{{QStringLiteral("name"), name},
                                     {QStringLiteral("state"), documentState(document.state)},
                                     {QStringLiteral("detail"), jsonText(detail)}});
    }
    for (const PackageCheck::Finding& finding : report.findings) {
        if (isAfterDocuments(finding.kind))
            text += line(findingLine(finding));
    }
    const QString facts[][3] = {
        {QStringLiteral("category"), QStringLiteral("guid"), QString::fromStdWString(report.categoryGuid)},
        {QStringLiteral("project-app-name"), QStringLiteral("projectAppName"),
         QString::fromStdWString(report.projectAppName)},
        {QStringLiteral("project-app-version"), QStringLiteral("projectAppVersion"),
         QString::fromStdWString(report.projectAppVersion)},
        {QStringLiteral("component-editor-version"), QStringLiteral("componentEditorVersion"),
         QString::fromStdWString(report.componentEditorVersion)},
    };
    for (const auto& fact : facts) {
        const bool noCategory = fact[1] == QLatin1String("guid") && fact[2].isEmpty();
        text += line(QStringLiteral("%1: %2").arg(fact[0], noCategory ? QStringLiteral("none") : fact[2]));
        object.insert(fact[1], jsonText(fact[2]));
    }
    text += line(verdict);
    object.insert(QStringLiteral("entries"), static_cast<qint64>(report.entries));
    object.insert(QStringLiteral("files"), static_cast<qint64>(report.files));
    object.insert(QStringLiteral("folders"), static_cast<qint64>(report.folders));
    object.insert(QStringLiteral("bytes"), static_cast<qint64>(report.bytes));
    object.insert(QStringLiteral("documents"), documents);
    return shown;
}

PackageCheck::Report unreachableReport()
{
    PackageCheck::Report report;
    PackageCheck::Finding finding;
    finding.kind = Kind::Unreadable;
    finding.message = L"has a path that is not valid in the locale's encoding, so it cannot be read";
    report.findings.push_back(std::move(finding));
    return report;
}

// One package, as before there were many: every line, its progress on a terminal
// when it is large, and a path that is no package said on standard error.
Result checkOne(const QString& package, const QByteArray& pathBytes, bool json)
{
    std::optional<ProgressLine> progress;
    if (pathBytes.isEmpty() && standardErrorIsTerminal() && QFileInfo(package).size() >= largePackage)
        progress.emplace();
    const QString progressText = QStringLiteral("checking %1").arg(package);
    const auto tell = [&](std::uint64_t done, std::uint64_t total) {
        if (progress)
            progress->show(progressText, total > 0 ? double(done) / double(total) : 1.0);
    };
    const PackageCheck::Report report =
        pathBytes.isEmpty() ? PackageCheck::Check(package.toStdWString(), tell) : unreachableReport();
    progress.reset();
    const Shown shown = show(package, report, pathBytes, json);
    if (shown.unreadable) {
        QJsonObject object{{QStringLiteral("package"), package}};
        if (!pathBytes.isEmpty())
            object.insert(QStringLiteral("packageBytes"), hexBytes(pathBytes));
        return failed(
            QString::fromStdWString(report.findings.front().message).prepend(quoted(package) + QLatin1Char(' ')),
            object);
    }
    return Result{shown.problems == 0 ? ExitDone : ExitFailed, shown.text, shown.json, {}};
}

// The packages to check, in the order given; a folder's, found at any depth, sorted.
// unreachable holds the bytes of each path that the file system holds as no valid
// text, which no path the library takes can reach (empty for the others): each is
// told as a package that cannot be read rather than left out.
struct Packages
{
    QStringList paths;
    std::vector<QByteArray> unreachable;
};

Packages packagesOf(const Invocation& invocation)
{
    Packages packages;
    const QStringList& arguments = invocation.arguments;
    if (!invocation.has(QStringLiteral("-r")) && !invocation.has(QStringLiteral("--recursive"))) {
        packages.paths = arguments;
        for (int i = 0; i < arguments.size(); ++i)
            packages.unreachable.push_back(invocation.undecodableBytes(i));
        return packages;
    }
    QStringList patterns{QStringLiteral("*.zip")};
    patterns += invocation.valuesOf(globOption);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const QByteArray given = invocation.undecodableBytes(i);
        const bool reachable = given.isEmpty();
        if (reachable ? !QFileInfo(argument).isDir() : !isFolderAt(given)) {
            packages.paths += argument;
            packages.unreachable.push_back(given);
            continue;
        }
        std::vector<std::pair<QString, QByteArray>> found;
        if (reachable) {
            QDirIterator walk(argument, patterns, QDir::Files | QDir::Hidden | QDir::System,
                              QDirIterator::Subdirectories);
            while (walk.hasNext())
                found.emplace_back(walk.next(), QByteArray());
        }
        for (const UnreachableName& name :
             unreachableNamesBelow(reachable ? QFile::encodeName(argument) : given, argument, patterns, reachable))
            found.emplace_back(name.shown, name.bytes);
        std::sort(found.begin(), found.end());
        for (const auto& [path, bytes] : found) {
            packages.paths += path;
            packages.unreachable.push_back(bytes);
        }
    }
    return packages;
}

// Standard output as the packages are done: flushed line by line so that a reader
// sees each verdict, and a failed write ends the run.
class Stream
{
public:
    bool write(const QByteArray& bytes)
    {
        if (m_failed)
            return false;
        errno = 0;
        if (!writeText(stdout, bytes)) {
            m_failed = true;
            m_error = errno ? errno : EIO;
        }
        return !m_failed;
    }
    bool failed() const { return m_failed; }
    QString error() const { return QString::fromLocal8Bit(std::strerror(m_error)); }

private:
    bool m_failed = false;
    int m_error = 0;
};

QString duration(qint64 milliseconds)
{
    if (milliseconds < 10000)
        return QStringLiteral("%1 s").arg(double(milliseconds) / 1000.0, 0, 'f', 1);
    return QStringLiteral("%1 s").arg(count(static_cast<std::uint64_t>((milliseconds + 500) / 1000)));
}

// Many packages: checked on several threads, each verdict printed in the order of the
// packages as soon as those before it are done, then a summary.
Result checkMany(const Packages& given, int jobs, bool json)
{
    QElapsedTimer clock;
    clock.start();
    const std::vector<QString> packages(given.paths.begin(), given.paths.end());
    const std::size_t total = packages.size();
    std::vector<std::optional<Shown>> done(total);
    std::mutex lock;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::size_t finished = 0; // printed or not, under lock
    const auto work = [&] {
        Cancellation::SetCancellationFlag(&stop);
        for (std::size_t index = next++; index < total && !stop; index = next++) {
            const QByteArray& unreachable = given.unreachable[index];
            Shown shown =
                show(packages[index],
                     unreachable.isEmpty() ? PackageCheck::Check(packages[index].toStdWString()) : unreachableReport(),
                     unreachable, json);
            // Only what is printed waits for the packages before it.
            QByteArray().swap(shown.text);
            if (json)
                QByteArray().swap(shown.brief);
            else
                shown.json = QJsonObject();
            const std::lock_guard<std::mutex> guard(lock);
            done[index] = std::move(shown);
            ++finished;
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    // A thread a package at most, and never so many that the system refuses them.
    constexpr int mostThreads = 256;
    const int threads =
        std::max(1, std::min({jobs, mostThreads, static_cast<int>(std::min<std::size_t>(total, mostThreads))}));
    workers.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(work);

    std::optional<ProgressLine> progress;
    if (standardErrorIsTerminal())
        progress.emplace();
    // Where standard output is a terminal too, it may be the same one: the verdict
    // must not land behind the progress line.
    const bool wipeBeforeOutput = progress && standardOutputIsTerminal();
    Stream out;
    std::uint64_t withProblems = 0;
    std::uint64_t withWarnings = 0;
    std::uint64_t bytes = 0;
    // The packages done, printed or not: a count that never goes back whatever the
    // order they end in. The bytes and problems are those of the verdicts printed.
    const auto showProgress = [&](std::size_t finishedNow) {
        if (progress)
            progress->show(QStringLiteral("checked %1 of %2 packages, %3 bytes, %4 with problems")
                               .arg(count(finishedNow), count(total), count(bytes), count(withProblems)),
                           double(finishedNow) / double(total));
    };
    for (std::size_t index = 0; index < total && !out.failed(); ++index) {
        Shown shown;
        std::size_t finishedNow = 0;
        {
            std::unique_lock<std::mutex> guard(lock);
            while (!done[index]) {
                ready.wait_for(guard, std::chrono::milliseconds(200));
                finishedNow = finished;
                guard.unlock();
                showProgress(finishedNow);
                guard.lock();
            }
            shown = std::move(*done[index]);
            done[index].reset();
            finishedNow = finished;
        }
        if (shown.problems > 0)
            ++withProblems;
        else if (shown.warnings > 0)
            ++withWarnings;
        bytes += shown.bytes;
        if (wipeBeforeOutput)
            progress->wipe();
        out.write(json ? jsonLine(shown.json) : shown.brief);
        showProgress(finishedNow);
    }
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    progress.reset();

    if (out.failed()) {
        // Said once, on standard error; JSON goes nowhere then.
        if (!json)
            std::clearerr(stdout);
        return Result{ExitFailed, QByteArray(), QJsonObject(),
                      json ? QStringList()
                           : QStringList{QStringLiteral("cannot write to standard output: %1").arg(out.error())}};
    }
    const qint64 elapsed = clock.elapsed();
    const QString summary = QStringLiteral("checked %1 %2, %3 with problems, %4 with warnings, in %5")
                                .arg(count(total), total == 1 ? QStringLiteral("package") : QStringLiteral("packages"),
                                     count(withProblems), count(withWarnings), duration(elapsed));
    return Result{withProblems == 0 ? ExitDone : ExitFailed,
                  line(summary),
                  {{QStringLiteral("checked"), static_cast<qint64>(total)},
                   {QStringLiteral("withProblems"), static_cast<qint64>(withProblems)},
                   {QStringLiteral("withWarnings"), static_cast<qint64>(withWarnings)},
                   {QStringLiteral("bytes"), static_cast<qint64>(bytes)},
                   {QStringLiteral("seconds"), double(elapsed) / 1000.0},
                   {QStringLiteral("ok"), withProblems == 0},
                   {QStringLiteral("summary"), summary}},
                  {}};
}

Result check(const Invocation& invocation)
{
    int jobs = QThread::idealThreadCount();
    const QStringList jobValues = invocation.valuesOf(jobsOption);
    if (!jobValues.isEmpty()) {
        bool isNumber = false;
        jobs = jobValues.constLast().toInt(&isNumber);
        if (!isNumber || jobs < 1)
            return usageFailure(QStringLiteral("-j takes a number of packages to check at once, 1 or more, not %1")
                                    .arg(quoted(jobValues.constLast())));
    }
    const bool recursive = invocation.has(QStringLiteral("-r")) || invocation.has(QStringLiteral("--recursive"));
    if (!invocation.valuesOf(globOption).isEmpty() && !recursive)
        return usageFailure(QStringLiteral("--glob chooses the packages of a folder: give -r with it"));
    const bool json = invocation.has(QStringLiteral("--json"));
    if (!recursive && invocation.arguments.size() == 1)
        return checkOne(invocation.arguments.constFirst(), invocation.undecodableBytes(0), json);
    return checkMany(packagesOf(invocation), jobs, json);
}

} // namespace

CommandList checkCommands()
{
    CommandList commands = {
        {{QStringLiteral("check")},
         QStringLiteral("PKG..."),
         QStringLiteral("verify every entry and both documents of packages"),
         1,
         manyArguments,
         &check,
         QStringLiteral(
             "Reads every entry through to its end, writing nothing, and checks its CRC and size; compares the "
             "local headers with the central directory and looks at where the entries lie in the file; reads "
             "the two documents, CustomData/FamilyParameters.xml and CustomData/component_editor_version.xml, "
             "as XML; and prints what the category and app-info commands would print.\n\n"
             "Given one package, prints one line of entry counts, then one line a finding, \"KIND: 'NAME': "
             "why\". Problems: \"damaged\", an entry that does not read whole, does not match its CRC or size, "
             "or declares more than its method can give; \"unsafe\", one that would not be extracted (it climbs "
             "out of the folder through \"..\", is absolute or starts with a drive letter, or is a symbolic "
             "link); \"method\", one compressed or encrypted in a way this build cannot read (the method is "
             "named); \"inconsistent\", a local header that disagrees with the central directory; \"overlap\", "
             "an entry whose data overlap another's, as an overlapping zip bomb is built; \"bomb\", where the "
             "entries together expand past 1,100 times the package's size and past 4 GiB, and the rest are "
             "not read; \"conflict\", a file "
             "entry where another needs a folder, or the other way round (\"a/b\" and \"a/b/\"). Warnings: "
             "\"legacy-name\", a name stored without the UTF-8 mark in a legacy code page; \"duplicate\", an "
             "entry that lands where an earlier one does; \"extra-bytes\", bytes before the first entry, "
             "between entries or before the central directory (a self-extracting stub, a gap); \"expands\", an entry that "
             "expands more than deflate can (1,032 times); names that cannot be extracted on Windows, on every "
             "platform, each entry once for its first such folder or file name: \"windows-backslash\" (a "
             "\"\\\"), \"windows-character\" (< > : \" | ? * or a control character), \"windows-device\" "
             "(CON, NUL, aux.obj, COM1, ...), \"windows-trailing\" (a trailing dot or space), \"windows-long\" (over "
             "255 UTF-16 code units), \"windows-same-name\" (an entry that differs from an earlier one only in case "
             "or trailing dots and spaces, and so lands on its file there). Then \"document: NAME: STATE\" for both documents "
             "(well-formed, missing, unreadable, not well-formed, with the reason), \"category: GUID\" (or none) "
             "and the three app-info lines, and last one verdict line: \"ok: 'PKG': N entries checked, no "
             "problem\" or \"problem: 'PKG': N problems\", either followed by the number of warnings. A "
             "document that is not well-formed, without a category GUID or without any application info is a "
             "problem too. A file that libzip cannot open as a zip archive gets the verdict line alone: \"problem: "
             "'PKG' is not a zip archive\", \"... is a damaged zip archive\", or \"... has N bytes before its zip "
             "archive that the archive's offsets leave out\" (data put in front without moving them, which unzip "
             "reads with a warning). A large package shows its progress on standard error when that is a terminal.\n\n"
             "Given several packages, or -r with folders (every *.zip inside, at any depth, and the names "
             "that --glob gives), checks them on several threads (-j, by default as many as the machine has "
             "cores) and prints for each, in the order given and sorted within a folder, its verdict line and "
             "its findings indented below it; then \"checked N packages, P with problems, W with warnings, in "
             "T s\" (W counts packages with warnings and no problem). On a terminal one line on standard error "
             "shows the packages done, their bytes and the problems so far. A path that is no package is a "
             "package with a problem there. A path whose bytes are not valid in the locale's encoding (given, or "
             "found by -r) cannot be read: it is told with those bytes as \\xNN, as such a package, the same way "
             "given alone (on standard error) or among others.\n\n"
             "JSON: {\"package\", \"entries\", \"files\", \"folders\", \"bytes\", \"documents\": [{\"name\", "
             "\"state\", \"detail\"}], \"guid\", \"projectAppName\", \"projectAppVersion\", "
             "\"componentEditorVersion\", \"problems\": [{\"kind\", \"entry\", \"detail\"}], \"warnings\": (the "
             "same), \"ok\", \"verdict\"}; for several packages one such object a line, each package's, and "
             "last {\"checked\", \"withProblems\", \"withWarnings\", \"bytes\", \"seconds\", \"ok\", "
             "\"summary\"}. A name's text cannot tell a byte written as \\xNN from those four characters: a "
             "finding on an entry whose name is not stored as UTF-8 (it has a \"legacy-name\" warning) has "
             "\"entryBytes\" too, and "
             "a package whose path is not valid in the locale's encoding \"packageBytes\", the exact bytes in "
             "lowercase hex (\"Model/byte\\u00a0.obj\" stored as \"4d6f64656c2f62797465ff2e6f626a\"); a name "
             "without them is the UTF-8 of its text."),
         QStringLiteral("a package has a problem or is not a zip archive (the verdict line says which), or "
                        "PKG is not a file that can be read (said on standard error for one package)"),
         QStringLiteral("check -r -j 8 Components/"),
         {{recursiveOption, QStringLiteral("check the packages inside each folder given, at any depth")},
          {globOption, QStringLiteral("with -r: check the files of names that match PATTERN too (as *.zip)"), false,
           QStringLiteral("PATTERN")},
          {jobsOption, QStringLiteral("check N packages at once (the number of cores by default, 256 at most)"), false,
           QStringLiteral("N")}}},
    };
    commands.front().takesPaths = &argumentsArePaths;
    commands.front().takesUndecodablePaths = true;
    return commands;
}

} // namespace orlabrix::cli
