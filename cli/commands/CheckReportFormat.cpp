#include "commands/CheckReportFormat.h"

#include "core/Command.h"
#include "core/Output.h"

#include <orlabrix/ZipInput.h>

#include <QJsonArray>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orlabrix::cli {

namespace {

using Kind = PackageCheck::FindingKind;

QString number(std::uint64_t value)
{
    return QLocale::c().toString(static_cast<qulonglong>(value));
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

bool isProblem(const PackageCheck::Finding& finding)
{
    return finding.severity == PackageCheck::Severity::Problem;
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

// The app-info facts: the line's word, the JSON field, the value.
struct Fact
{
    QString word;
    QString field;
    QString value;
};

std::vector<Fact> factsOf(const PackageCheck::Report& report)
{
    return {
        {QStringLiteral("category"), QStringLiteral("guid"), QString::fromStdWString(report.categoryGuid)},
        {QStringLiteral("project-app-name"), QStringLiteral("projectAppName"),
         QString::fromStdWString(report.projectAppName)},
        {QStringLiteral("project-app-version"), QStringLiteral("projectAppVersion"),
         QString::fromStdWString(report.projectAppVersion)},
        {QStringLiteral("component-editor-version"), QStringLiteral("componentEditorVersion"),
         QString::fromStdWString(report.componentEditorVersion)},
    };
}

} // namespace

CheckReportFormat::CheckReportFormat(QString package, PackageCheck::Report report)
    : m_package(std::move(package)), m_report(std::move(report))
{
    for (const PackageCheck::Finding& finding : m_report.findings)
        (isProblem(finding) ? m_problems : m_warnings) += 1;
    const PackageCheck::Finding* whole = packageFinding();
    if (whole) {
        m_verdict = QStringLiteral("problem: %1 %2").arg(quoted(m_package), QString::fromStdWString(whole->message));
        return;
    }
    if (m_problems == 0) {
        m_verdict =
            QStringLiteral("ok: %1: %2 checked, no problem")
                .arg(quoted(m_package), plural(m_report.entries, QStringLiteral("entry"), QStringLiteral("entries")));
    } else {
        m_verdict =
            QStringLiteral("problem: %1: %2")
                .arg(quoted(m_package), plural(m_problems, QStringLiteral("problem"), QStringLiteral("problems")));
    }
    if (m_warnings > 0)
        m_verdict += QStringLiteral(", ") + plural(m_warnings, QStringLiteral("warning"), QStringLiteral("warnings"));
}

const PackageCheck::Finding* CheckReportFormat::packageFinding() const
{
    const auto found = std::find_if(m_report.findings.begin(), m_report.findings.end(),
                                    [](const PackageCheck::Finding& f) { return isPackageKind(f.kind); });
    return found == m_report.findings.end() ? nullptr : &*found;
}

bool CheckReportFormat::unreadable() const
{
    const PackageCheck::Finding* whole = packageFinding();
    return whole && whole->kind == Kind::Unreadable;
}

QByteArray CheckReportFormat::text() const
{
    if (packageFinding())
        return line(m_verdict);
    QByteArray text = line(QStringLiteral("entries: %1 (%2, %3, %4 bytes)")
                               .arg(number(m_report.entries))
                               .arg(plural(m_report.files, QStringLiteral("file"), QStringLiteral("files")),
                                    plural(m_report.folders, QStringLiteral("folder"), QStringLiteral("folders")),
                                    number(m_report.bytes)));
    for (const PackageCheck::Finding& finding : m_report.findings) {
        if (!isDocumentKind(finding.kind) && !isAfterDocuments(finding.kind))
            text += line(findingLine(finding));
    }
    for (const PackageCheck::Document& document : m_report.documents) {
        const QString detail = QString::fromStdWString(document.detail);
        text += line(QStringLiteral("document: %1: %2%3")
                         .arg(QString::fromStdWString(document.name), documentState(document.state),
                              detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
    }
    for (const PackageCheck::Finding& finding : m_report.findings) {
        if (isAfterDocuments(finding.kind))
            text += line(findingLine(finding));
    }
    for (const Fact& fact : factsOf(m_report)) {
        const bool noCategory = fact.field == QLatin1String("guid") && fact.value.isEmpty();
        text += line(QStringLiteral("%1: %2").arg(fact.word, noCategory ? QStringLiteral("none") : fact.value));
    }
    return text + line(m_verdict);
}

QByteArray CheckReportFormat::brief() const
{
    QByteArray brief = line(m_verdict);
    if (packageFinding())
        return brief;
    for (const PackageCheck::Finding& finding : m_report.findings)
        brief += line(QStringLiteral("  ") + findingLine(finding));
    return brief;
}

QJsonObject CheckReportFormat::json(const QByteArray& pathBytes) const
{
    const std::map<std::wstring, QByteArray> nameBytes = legacyNameBytes(m_package, m_report);
    QJsonArray problems;
    QJsonArray warnings;
    for (const PackageCheck::Finding& finding : m_report.findings) {
        QString detail = QString::fromStdWString(finding.message);
        if (isPackageKind(finding.kind))
            detail = quoted(m_package) + QLatin1Char(' ') + detail;
        QJsonObject object{{QStringLiteral("kind"), kindWord(finding.kind)},
                           {QStringLiteral("entry"), jsonText(QString::fromStdWString(finding.entry))},
                           {QStringLiteral("detail"), detail}};
        const auto stored = nameBytes.find(finding.entry);
        if (stored != nameBytes.end())
            object.insert(QStringLiteral("entryBytes"), hexBytes(stored->second));
        (isProblem(finding) ? problems : warnings).append(object);
    }
    QJsonObject object{{QStringLiteral("package"), m_package},
                       {QStringLiteral("problems"), problems},
                       {QStringLiteral("warnings"), warnings},
                       {QStringLiteral("ok"), m_problems == 0},
                       {QStringLiteral("verdict"), m_verdict}};
    if (!pathBytes.isEmpty())
        object.insert(QStringLiteral("packageBytes"), hexBytes(pathBytes));
    if (packageFinding())
        return object;

    QJsonArray documents;
    for (const PackageCheck::Document& document : m_report.documents) {
        documents.append(QJsonObject{{QStringLiteral("name"), QString::fromStdWString(document.name)},
                                     {QStringLiteral("state"), documentState(document.state)},
                                     {QStringLiteral("detail"), jsonText(QString::fromStdWString(document.detail))}});
    }
    for (const Fact& fact : factsOf(m_report))
        object.insert(fact.field, jsonText(fact.value));
    object.insert(QStringLiteral("entries"), static_cast<qint64>(m_report.entries));
    object.insert(QStringLiteral("files"), static_cast<qint64>(m_report.files));
    object.insert(QStringLiteral("folders"), static_cast<qint64>(m_report.folders));
    object.insert(QStringLiteral("bytes"), static_cast<qint64>(m_report.bytes));
    object.insert(QStringLiteral("documents"), documents);
    return object;
}

} // namespace orlabrix::cli
