#include <orlabrix/PackageCheck.h>

#include "package/check/CheckMessages.h"
#include "package/check/CheckOpening.h"
#include "package/document/DocumentProblem.h"
#include "package/check/PackageChecker.h"
#include "package/read/SingleEntryExtraction.h"

#include "ZipInputLayout.h"

#include <orlabrix/ZipInput.h>
#include <orlabrix/Cancellation.h>

#include <QFile>

#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
#include <utility>

namespace orlabrix {

namespace detail {

namespace {

// From this many entries on, the names are compared on a thread of their own while
// the entries are read; below, a thread costs more than it saves.
constexpr std::uint64_t namesBesideFrom = 4096;

} // namespace

PackageChecker::PackageChecker(QString path, PackageCheck::Progress progress)
    : m_path(std::move(path)), m_progress(std::move(progress))
{
    m_familyParameters.document.name = familyParametersEntryName().toStdWString();
    m_editorVersion.document.name = editorVersionEntryName().toStdWString();
}

// An entry's name, also before the table of names is made.
QString PackageChecker::nameOf(std::uint64_t index)
{
    if (index < m_names.size())
        return m_names[index].toString();
    ZipInput::EntryInfo info;
    return m_archive.GetEntryInfo(index, info) ? QString::fromStdWString(info.name) : QString();
}

PackageCheck::Report PackageChecker::run()
{
    m_report.verdict = PackageCheck::Verdict::Problems;
    if (const QString whyNot = unreadablePackage(m_path); !whyNot.isEmpty()) {
        add(Kind::Unreadable, Severity::Problem, QString(), whyNot);
        return m_report;
    }
    // Opened as it is laid out, in one reading of the central directory. Where that
    // fails, the archive is opened plainly and laid out after, so that what is wrong is
    // told as that order finds it.
    ArchiveLayout layout;
    layout.keepGoing = [this] { return tell(0, 0); };
    const bool opened = OpenZipFileLaidOut(m_archive, m_path.toStdWString(), layout);
    if (!opened && layout.openedBefore) {
        checkLayout(false, layout); // the file was read, then taken away or changed
        return m_report;
    }
    if (!opened && !m_archive.OpenZipFile(m_path.toStdWString())) {
        add(Kind::NotAnArchive, Severity::Problem, QString(), refusedArchiveText(m_path));
        return m_report;
    }
    // libzip opens some parts of split archives, which no reader here takes whole.
    if (QFile file(m_path); file.open(QIODevice::ReadOnly) && endRecordOf(readerOf(file), file.size()).split()) {
        add(Kind::NotAnArchive, Severity::Problem, QString(), splitText());
        return m_report;
    }
    // Opened plainly: laid out before the table of entries is made, with the archive
    // closed meanwhile, so that libzip holds one central directory at a time.
    const bool laid = opened || GetArchiveLayoutReopening(m_archive, layout);
    if (!laid) {
        if (!checkLayout(laid, layout))
            m_report.verdict = PackageCheck::Verdict::Stopped;
        return m_report;
    }
    // The layout's table goes before the table of entries is made.
    m_report.entries = m_archive.GetEntryCount();
    m_otherDirectory = !m_archive.ReadsLastDirectory();
    if (m_otherDirectory)
        add(Kind::OtherDirectory, Severity::Problem, QString(),
            QStringLiteral("the library reads another central directory than the one its last end record names, "
                           "which unzip and Python read: they see another package"));
    checkLayout(laid, layout);
    layout = ArchiveLayout();
    readInfos();
    LandingPaths paths(m_names, m_unsafe);
    std::vector<bool> folders;
    markNames(paths, folders);
    // Many names are compared on one thread, and looked at as Windows takes them on
    // another, while the entries are read; their findings still come first: the threads
    // are joined before the reading's. The threads hand over nothing but their end, so
    // that no future of a type of ours is made, whose type information would be exported.
    NameClashes clashes;
    std::future<void> landingsBeside;
    std::future<void> windowsBeside;
    if (m_report.entries >= namesBesideFrom) {
        try {
            landingsBeside = std::async(std::launch::async, [&] { clashes.landings = landingsOf(paths, folders); });
            windowsBeside = std::async(std::launch::async, [&] { windowsClashesOf(paths, clashes); });
        } catch (const std::system_error&) {
            // No thread to be had: what no thread took is done first, then.
        }
    }
    const auto tell = [&] {
        if (landingsBeside.valid())
            landingsBeside.get();
        else
            clashes.landings = landingsOf(paths, folders);
        if (windowsBeside.valid())
            windowsBeside.get();
        else
            windowsClashesOf(paths, clashes);
        leaveOutTold(clashes);
        tellNames(paths, clashes);
    };
    if (!readEntries(tell)) {
        m_report.verdict = PackageCheck::Verdict::Stopped;
        return m_report;
    }
    m_archive.CloseZipFile();
    checkDocuments();
    // The reading operations refuse such a package, and others read other documents.
    if (m_otherDirectory) {
        m_report.categoryGuid.clear();
        m_report.projectAppName.clear();
        m_report.projectAppVersion.clear();
        m_report.componentEditorVersion.clear();
    }
    const bool problem = std::any_of(m_report.findings.begin(), m_report.findings.end(),
                                     [](const PackageCheck::Finding& f) { return f.severity == Severity::Problem; });
    m_report.verdict = problem ? PackageCheck::Verdict::Problems : PackageCheck::Verdict::Sound;
    return m_report;
}

} // namespace detail

PackageCheck::Report PackageCheck::Check(const std::wstring& packagePath, const Progress& progress)
{
    detail::PackageChecker checker(QString::fromStdWString(packagePath), progress);
    return checker.run();
}

std::wstring PackageCheck::ArchiveProblem(const std::wstring& packagePath)
{
    try {
        const QString path = QString::fromStdWString(packagePath);
        ZipInput archive;
        return detail::archiveProblem(path, archive).toStdWString();
    } catch (const std::exception&) {
        return L"cannot be read";
    }
}

std::wstring PackageCheck::DocumentProblem(const std::wstring& documentPath)
{
    try {
        QFile file(QString::fromStdWString(documentPath));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot be read: %1").arg(file.errorString()).toStdWString();
        return detail::documentProblem(file, [] { return Cancellation::IsCancelled(); })
            .value_or(QStringLiteral("stopped before the end"))
            .toStdWString();
    } catch (const std::exception&) {
        return L"cannot be read";
    }
}

} // namespace orlabrix
