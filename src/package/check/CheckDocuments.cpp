/*
 * Judges the two documents that m_familyParameters and m_editorVersion stand for, and stores what
 * they name in m_report. During the reading, readEntry looks up the record with documentOf and
 * hands its bytes to scanDocument, which sets the state and collects the facts. checkDocuments
 * turns found, readable, scanned and state into findings, so it has to run after the entries are
 * read.
 */
#include "package/check/PackageChecker.h"

#include "package/document/DocumentFacts.h"
#include "package/document/DocumentProblem.h"

#include <orlabrix/Cancellation.h>

#include <QBuffer>

#include <exception>
#include <initializer_list>
#include <optional>

namespace orlabrix::detail {

using DocumentState = PackageCheck::DocumentState;

PackageChecker::DocumentRead* PackageChecker::documentOf(std::uint64_t index)
{
    // A negative entry marks a document that readInfos matched to no name, so no index finds it
    // here.
    for (DocumentRead* read : {&m_familyParameters, &m_editorVersion}) {
        if (read->entry == static_cast<std::int64_t>(index))
            return read;
    }
    return nullptr;
}

// Tells the hook how far the check has come; false once the flag stops it.
bool PackageChecker::tell(std::uint64_t done, std::uint64_t total)
{
    if (m_progress)
        m_progress(done, total);
    // The flag is read after the hook has run, so a hook that cancels takes effect in the same
    // call.
    return !Cancellation::IsCancelled();
}

// The opposite sense of tell, with the sum of the declared sizes as the total.
bool PackageChecker::stopAsked(std::uint64_t done)
{
    return !tell(done, m_report.bytes);
}

// The document as XML, and what the reading operations would take from it, as soon
// as its entry is read, so that its bytes are held no longer. False when stopped.
bool PackageChecker::scanDocument(DocumentRead& read, std::uint64_t done)
{
    QByteArray bytes = read.view();
    // QBuffer keeps a pointer to bytes, so the array is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<QString> problem = documentProblem(buffer, [&] { return stopAsked(done); });
    // No value means stopped, an empty string means well-formed, and other text is the problem
    // found.
    if (!problem)
        return false;
    PackageCheck::Document& document = read.document;
    document.state = problem->isEmpty() ? DocumentState::WellFormed : DocumentState::NotWellFormed;
    document.detail = problem->toStdWString();
    // The first pass has moved the position. The scan runs on a malformed document too, so names
    // found before the fault are kept.
    buffer.seek(0);
    try {
        // Compares addresses, so callers must pass the member itself, not a copy.
        if (&read == &m_familyParameters)
            scanCategoryGuid(buffer, m_report.categoryGuid);
        else
            scanAppInfo(buffer,
                        {&m_report.projectAppName, &m_report.projectAppVersion, &m_report.componentEditorVersion});
    } catch (const std::exception&) {
        // What was found stays, as for the reading operations.
    }
    buffer.close();
    // Swapping with a temporary gives the memory back, where clear() may keep the capacity.
    std::string().swap(read.bytes);
    read.scanned = true;
    return !stopAsked(done);
}

void PackageChecker::checkDocuments()
{
    for (DocumentRead* read : {&m_familyParameters, &m_editorVersion}) {
        PackageCheck::Document& document = read->document;
        const QString name = QString::fromStdWString(document.name);
        // Tested first, since readable and scanned mean something only for a document that was
        // found.
        if (!read->found) {
            document.state = DocumentState::Missing;
            add(Kind::MissingDocument, Severity::Problem, name, QStringLiteral("missing"));
        } else if (!read->readable || !read->scanned) {
            document.state = DocumentState::Unreadable;
            // readEntry has already given the reason for a document that is too large; that one
            // stays.
            if (document.detail.empty())
                document.detail = L"its entry does not read or extract (see above)";
            add(Kind::UnreadableDocument, Severity::Problem, name,
                QStringLiteral("unreadable: ") + QString::fromStdWString(document.detail));
        } else if (document.state == DocumentState::NotWellFormed) {
            add(Kind::MalformedDocument, Severity::Problem, name,
                QStringLiteral("not well-formed: ") + QString::fromStdWString(document.detail));
        }
        // Copies the document, so its state and detail must be final by here.
        m_report.documents.push_back(document);
    }

    // Nothing where a well-formed document names none of it is a problem of its own.
    const PackageCheck::Document& family = m_familyParameters.document;
    // Only a well-formed document is asked, so a malformed one gets no second finding.
    if (m_familyParameters.scanned && m_report.categoryGuid.empty() && family.state == DocumentState::WellFormed)
        add(Kind::NoCategory, Severity::Problem, QString::fromStdWString(family.name),
            QStringLiteral("no category element with a GUID"));
    const PackageCheck::Document& editor = m_editorVersion.document;
    // One of the three names is enough to avoid this finding.
    if (m_editorVersion.scanned && m_report.projectAppName.empty() && m_report.projectAppVersion.empty()
        && m_report.componentEditorVersion.empty() && editor.state == DocumentState::WellFormed)
        add(Kind::NoAppInfo, Severity::Problem, QString::fromStdWString(editor.name),
            QStringLiteral("names no ProjectAppName, ProjectAppVersion or ComponentEditorVersion"));
}

} // namespace orlabrix::detail
