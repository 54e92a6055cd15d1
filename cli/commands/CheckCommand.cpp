#include "core/Command.h"

#include "commands/CheckReportFormat.h"
#include "core/InOrder.h"
#include "core/Output.h"
#include "core/ProgressLine.h"
#include "platform/Console.h"
#include "platform/UnreachableNames.h"

#include <orlabrix/Cancellation.h>
#include <orlabrix/PackageCheck.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace orlabrix::cli {

namespace {

const QString recursiveOption = QStringLiteral("-r, --recursive");
const QString globOption = QStringLiteral("--glob");
const QString jobsOption = QStringLiteral("-j, --jobs");

// With a thousands separator, for the summary a person reads.
QString count(std::uint64_t value)
{
    QLocale english(QLocale::English);
    return english.toString(static_cast<qulonglong>(value));
}

PackageCheck::Report unreachableReport()
{
    PackageCheck::Report report;
    PackageCheck::Finding finding;
    finding.kind = PackageCheck::FindingKind::Unreadable;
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
    const CheckReportFormat shown(package, report);
    if (shown.unreadable()) {
        QJsonObject object{{QStringLiteral("package"), package}};
        if (!pathBytes.isEmpty())
            object.insert(QStringLiteral("packageBytes"), hexBytes(pathBytes));
        return failed(
            QString::fromStdWString(report.findings.front().message).prepend(quoted(package) + QLatin1Char(' ')),
            object);
    }
    return Result{shown.problems() == 0 ? ExitDone : ExitFailed,
                  shown.text(),
                  json ? shown.json(pathBytes) : QJsonObject(),
                  {}};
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
        if (m_why.isEmpty())
            m_why = writeStandardOutput(bytes);
        return m_why.isEmpty();
    }
    bool failed() const { return !m_why.isEmpty(); }
    // The line that says why it failed.
    QString why() const { return m_why; }

private:
    QString m_why;
};

QString duration(qint64 milliseconds)
{
    if (milliseconds < 10000)
        return QStringLiteral("%1 s").arg(double(milliseconds) / 1000.0, 0, 'f', 1);
    return QStringLiteral("%1 s").arg(count(static_cast<std::uint64_t>((milliseconds + 500) / 1000)));
}

// A package checked among many: what is printed of it, and what the summary counts.
struct Checked
{
    QByteArray printed;
    std::uint64_t problems = 0;
    std::uint64_t warnings = 0;
    std::uint64_t bytes = 0;
};

// Many packages: checked on several threads, each verdict printed in the order of the
// packages as soon as those before it are done, then a summary.
Result checkMany(const Packages& given, int jobs, bool json)
{
    QElapsedTimer clock;
    clock.start();
    const auto total = static_cast<std::size_t>(given.paths.size());
    const auto checkAt = [&](std::size_t index, const std::atomic<bool>& stopped) {
        const QString& package = given.paths.at(static_cast<int>(index));
        const QByteArray& unreachable = given.unreachable[index];
        // The hand-over's stop ends the check of this package too.
        Cancellation::SetCancellationFlag(&stopped);
        PackageCheck::Report report =
            unreachable.isEmpty() ? PackageCheck::Check(package.toStdWString()) : unreachableReport();
        Cancellation::SetCancellationFlag(nullptr);
        Checked checked;
        checked.bytes = report.bytes;
        const CheckReportFormat shown(package, std::move(report));
        checked.problems = shown.problems();
        checked.warnings = shown.warnings();
        checked.printed = json ? jsonLine(shown.json(unreachable)) : shown.brief();
        return checked;
    };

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
    const auto print = [&](std::size_t, const Checked& checked) {
        if (checked.problems > 0)
            ++withProblems;
        else if (checked.warnings > 0)
            ++withWarnings;
        bytes += checked.bytes;
        if (wipeBeforeOutput)
            progress->wipe();
        return out.write(checked.printed);
    };
    // The packages done, printed or not; the bytes and problems are those of the
    // verdicts printed.
    const auto showProgress = [&](std::size_t done) {
        if (progress)
            progress->show(QStringLiteral("checked %1 of %2 packages, %3 bytes, %4 with problems")
                               .arg(count(done), count(total), count(bytes), count(withProblems)),
                           double(done) / double(total));
    };
    // Never so many threads that the system refuses them.
    constexpr int mostThreads = 256;
    runInOrder<Checked>(total, std::min(jobs, mostThreads), checkAt, print, showProgress);
    progress.reset();

    if (out.failed()) {
        // Said once, on standard error; JSON goes nowhere then.
        if (!json)
            std::clearerr(stdout);
        return Result{ExitFailed, QByteArray(), QJsonObject(), json ? QStringList() : QStringList{out.why()}};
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
