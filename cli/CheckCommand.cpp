#include "Command.h"

#include "Console.h"
#include "Output.h"
#include "PackageDiagnosis.h"
#include "ProgressLine.h"
#include "XmlCheck.h"

#include "package/SingleEntryExtraction.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/ZipInput.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace orlabrix::cli {

namespace {

// Deflate expands its data at most 1,032 times, so honest entries together never
// give more than this many times the package's size; entries that point at the same
// data over and over (a zip bomb) would give far more, and are read no further.
constexpr std::uint64_t mostExpansion = 1100;

struct Finding
{
    bool problem = true;
    QString kind;  // "damaged", "unsafe", "legacy-name", "duplicate", "document", ...
    QString entry; // the entry it is about, if any
    QString detail;
    // Where the text shows it: among the entries, in its document's own line, or
    // after the documents.
    enum Place { Entries, DocumentLine, AfterDocuments } place = Entries;
};

QString number(std::uint64_t value)
{
    return QLocale::c().toString(static_cast<qulonglong>(value));
}

QString plural(qsizetype count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(number(static_cast<std::uint64_t>(count)), count == 1 ? one : many);
}

QString damage(ZipInput::EnEntryCheck check, const ZipInput::EntryInfo& info)
{
    switch (check) {
    case ZipInput::EnEntrySound:
        return QString();
    case ZipInput::EnEntryCrcMismatch:
        return QStringLiteral("its bytes do not match the CRC stored with them");
    case ZipInput::EnEntryUnsupported:
        return QStringLiteral("encrypted, or compressed by a method that cannot be read");
    case ZipInput::EnEntryTooLarge:
        return QStringLiteral("declares %1 bytes, more than %2 times the package's size (a zip bomb, or a false "
                              "size); not read")
            .arg(number(info.size), number(mostExpansion));
    case ZipInput::EnEntryLongerThanDeclared:
        return QStringLiteral("gives more than the %1 bytes its header declares (a zip bomb, or a false size)")
            .arg(number(info.size));
    case ZipInput::EnEntryShorterThanDeclared:
        return QStringLiteral("gives fewer than the %1 bytes its header declares").arg(number(info.size));
    case ZipInput::EnEntryDamaged:
    case ZipInput::EnEntryMissing:
        break;
    }
    return QStringLiteral("its data cannot be read (truncated, or broken compressed data)");
}

// Why an entry would not be extracted; empty when it would be.
QString unsafety(const ZipInput::EntryInfo& info, const QString& name)
{
    if (info.isLink)
        return QStringLiteral("stored as a symbolic link, which could point anywhere");
    if (info.contained)
        return QString();
    if (name.isEmpty())
        return QStringLiteral("has an empty name");
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return QStringLiteral("has an absolute path");
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    if (driveLetter.match(name).hasMatch())
        return QStringLiteral("starts with a drive letter");
    return QStringLiteral("climbs out of the folder it is extracted into through \"..\"");
}

QString legacyNameDetail(const ZipInput::EntryInfo& info)
{
    const QByteArray stored = QByteArray::fromStdString(info.storedName);
    QString bytes;
    for (const char byte : stored) {
        const auto value = static_cast<unsigned char>(byte);
        bytes += value < 0x80 ? QString(QLatin1Char(byte)) : QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    QString detail = QStringLiteral("stored without the UTF-8 mark as %1, so it reads as code page 437")
                         .arg(quoted(bytes));
    const QString asUtf8 = QString::fromUtf8(stored);
    if (asUtf8.toUtf8() == stored && !asUtf8.contains(QChar::ReplacementCharacter))
        return detail + QStringLiteral("; the bytes are UTF-8 for %1").arg(quoted(asUtf8));
    return detail + QStringLiteral("; the bytes are in a legacy code page");
}

// The path an entry lands at, however its name spells it ("a//b", "a/./b").
QString landingPath(const QString& name)
{
    return QDir::cleanPath(name) + (name.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
}

struct DocumentState
{
    QString name;
    QString state; // "well-formed", "missing", "not well-formed", "unreadable"
    QString detail;
};

// Reads the whole document as XML, in bounded memory, to tell whether it is well-formed.
QString xmlError(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be opened once extracted: %1").arg(file.errorString());
    return cli::xmlError(file);
}

class PackageCheck
{
public:
    explicit PackageCheck(const QString& package) : m_package(package) {}

    void run(ZipInput& archive);
    Result result() const;

private:
    void verifyEntries(ZipInput& archive);
    void checkDocument(const QString& name);
    void readFacts();
    void add(Finding finding) { m_findings.push_back(std::move(finding)); }
    const DocumentState* document(const QString& name) const;

    QString m_package;
    std::uint64_t m_entries = 0;
    std::uint64_t m_files = 0;
    std::uint64_t m_folders = 0;
    std::uint64_t m_bytes = 0;
    std::vector<Finding> m_findings;
    QHash<QString, bool> m_entryReadable; // by name, the first entry of each name
    std::vector<DocumentState> m_documents;
    QStringList m_factLines;
    QJsonObject m_facts;
};

void PackageCheck::run(ZipInput& archive)
{
    verifyEntries(archive);
    archive.CloseZipFile();
    checkDocument(familyParametersEntry());
    checkDocument(editorVersionEntry());
    readFacts();
}

void PackageCheck::verifyEntries(ZipInput& archive)
{
    const std::uint64_t budget = mostExpansion * static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(m_package).size(), 1));
    std::uint64_t used = 0;
    m_entries = archive.GetEntryCount();
    std::vector<ZipInput::EntryInfo> infos(m_entries);
    for (std::uint64_t index = 0; index < m_entries; ++index) {
        if (!archive.GetEntryInfo(index, infos[index]))
            infos[index] = ZipInput::EntryInfo();
        (infos[index].isFolder ? m_folders : m_files) += 1;
        m_bytes += infos[index].size;
    }

    std::optional<ProgressLine> progress;
    if (standardErrorIsTerminal() && QFileInfo(m_package).size() >= largePackage)
        progress.emplace();
    const QString progressText = QStringLiteral("checking %1").arg(m_package);

    QHash<QString, QString> landed; // landing path -> the entry that took it first
    std::uint64_t done = 0;
    for (std::uint64_t index = 0; index < m_entries; ++index) {
        const ZipInput::EntryInfo& info = infos[index];
        const QString name = QString::fromStdWString(info.name);

        if (info.legacyName)
            add({false, QStringLiteral("legacy-name"), name, legacyNameDetail(info)});
        const QString unsafe = unsafety(info, name);
        if (!unsafe.isEmpty())
            add({true, QStringLiteral("unsafe"), name, unsafe});
        const QString path = landingPath(name);
        if (const auto first = landed.constFind(path); first != landed.constEnd()) {
            add({false, QStringLiteral("duplicate"), name,
                 QStringLiteral("lands where %1 does; orlabrix reads the first, other tools may take the last")
                     .arg(quoted(*first))});
        } else {
            landed.insert(path, name);
        }

        if (info.sizeKnown && info.size <= budget && info.size > budget - used) {
            add({true, QStringLiteral("bomb"), name,
                 QStringLiteral("this entry and the %1 after it are not read: together with those before, they "
                                "expand past %2 times the package's size, as a zip bomb does")
                     .arg(number(m_entries - index - 1), number(mostExpansion))});
            for (std::uint64_t rest = index; rest < m_entries; ++rest)
                m_entryReadable.insert(QString::fromStdWString(infos[rest].name), false);
            break;
        }
        const ZipInput::EnEntryCheck check = archive.VerifyEntry(index, budget - used);
        if (check != ZipInput::EnEntryTooLarge)
            used += std::min(info.size, budget - used); // never read past what it declares
        const QString broken = damage(check, info);
        if (!broken.isEmpty())
            add({true, QStringLiteral("damaged"), name, broken});
        if (!m_entryReadable.contains(name))
            m_entryReadable.insert(name, broken.isEmpty() && unsafe.isEmpty());
        done += info.size;
        if (progress)
            progress->show(progressText, m_bytes > 0 ? double(done) / double(m_bytes) : 1.0);
    }
}

void PackageCheck::checkDocument(const QString& name)
{
    DocumentState state{name, QStringLiteral("well-formed"), QString()};
    const auto readable = m_entryReadable.constFind(name);
    if (readable == m_entryReadable.constEnd()) {
        state.state = QStringLiteral("missing");
    } else if (!*readable) {
        state.state = QStringLiteral("unreadable");
        state.detail = QStringLiteral("its entry does not read or extract (see above)");
    } else if (const auto extracted = detail::extractSingleEntry(m_package.toStdWString(), name); !extracted) {
        state.state = QStringLiteral("unreadable");
        const QString cause = unreadableEntry(m_package, name);
        state.detail = cause.isEmpty() ? QStringLiteral("larger than the %1 bytes the reading operations extract")
                                             .arg(number(detail::documentSizeLimit))
                                       : cause;
    } else {
        state.detail = xmlError(extracted->filePath);
        if (!state.detail.isEmpty())
            state.state = QStringLiteral("not well-formed");
    }
    if (state.state != QLatin1String("well-formed"))
        add({true, QStringLiteral("document"), name,
             state.detail.isEmpty() ? state.state : QStringLiteral("%1: %2").arg(state.state, state.detail),
             Finding::DocumentLine});
    m_documents.push_back(state);
}

const DocumentState* PackageCheck::document(const QString& name) const
{
    for (const DocumentState& state : m_documents) {
        if (state.name == name)
            return &state;
    }
    return nullptr;
}

// What the reading commands would print; missing where a well-formed document names
// none of it is a problem of its own.
void PackageCheck::readFacts()
{
    const DocumentState* family = document(familyParametersEntry());
    const bool familyWellFormed = family && family->state == QLatin1String("well-formed");
    QString guid;
    if (family && family->state != QLatin1String("missing"))
        guid = QString::fromStdWString(KraZipUtils::GetCategoryGuid(m_package.toStdWString()));
    m_factLines << QStringLiteral("category: %1").arg(guid.isEmpty() ? QStringLiteral("none") : guid);
    m_facts.insert(QStringLiteral("guid"), jsonText(guid));
    if (guid.isEmpty() && familyWellFormed)
        add({true, QStringLiteral("category"), familyParametersEntry(),
             QStringLiteral("no category element with a GUID"), Finding::AfterDocuments});

    const DocumentState* editor = document(editorVersionEntry());
    const bool editorWellFormed = editor && editor->state == QLatin1String("well-formed");
    std::wstring appName;
    std::wstring appVersion;
    std::wstring editorVersion;
    if (editor && editor->state != QLatin1String("missing"))
        KraZipUtils::GetProjectAppInfo(m_package.toStdWString(), appName, appVersion, editorVersion);
    const QString fields[][2] = {{QStringLiteral("project-app-name"), QString::fromStdWString(appName)},
                                 {QStringLiteral("project-app-version"), QString::fromStdWString(appVersion)},
                                 {QStringLiteral("component-editor-version"), QString::fromStdWString(editorVersion)}};
    const QString keys[] = {QStringLiteral("projectAppName"), QStringLiteral("projectAppVersion"),
                            QStringLiteral("componentEditorVersion")};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        m_factLines << QStringLiteral("%1: %2").arg(fields[i][0], fields[i][1]);
        m_facts.insert(keys[i], jsonText(fields[i][1]));
        any = any || !fields[i][1].isEmpty();
    }
    if (!any && editorWellFormed)
        add({true, QStringLiteral("app-info"), editorVersionEntry(),
             QStringLiteral("names no ProjectAppName, ProjectAppVersion or ComponentEditorVersion"),
             Finding::AfterDocuments});
}

QString findingLine(const Finding& finding)
{
    if (finding.entry.isEmpty())
        return QStringLiteral("%1: %2").arg(finding.kind, finding.detail);
    return QStringLiteral("%1: %2: %3").arg(finding.kind, quoted(finding.entry), finding.detail);
}

QJsonObject findingJson(const Finding& finding)
{
    return {{QStringLiteral("kind"), finding.kind},
            {QStringLiteral("entry"), jsonText(finding.entry)},
            {QStringLiteral("detail"), finding.detail}};
}

QString verdict(const QString& package, qsizetype problems, qsizetype warnings, std::uint64_t entries)
{
    const QString warned = warnings > 0 ? QStringLiteral(", ") + plural(warnings, QStringLiteral("warning"),
                                                                           QStringLiteral("warnings"))
                                        : QString();
    if (problems == 0)
        return QStringLiteral("ok: %1: %2 checked, no problem%3")
            .arg(quoted(package), plural(static_cast<qsizetype>(entries), QStringLiteral("entry"), QStringLiteral("entries")),
                 warned);
    return QStringLiteral("problem: %1: %2%3")
        .arg(quoted(package), plural(problems, QStringLiteral("problem"), QStringLiteral("problems")), warned);
}

Result PackageCheck::result() const
{
    QByteArray text = line(QStringLiteral("entries: %1 (%2, %3, %4 bytes)")
                               .arg(number(m_entries))
                               .arg(plural(static_cast<qsizetype>(m_files), QStringLiteral("file"), QStringLiteral("files")),
                                    plural(static_cast<qsizetype>(m_folders), QStringLiteral("folder"),
                                           QStringLiteral("folders")),
                                    number(m_bytes)));
    QJsonArray problems;
    QJsonArray warnings;
    for (const Finding& finding : m_findings) {
        if (finding.place == Finding::Entries)
            text += line(findingLine(finding));
        (finding.problem ? problems : warnings).append(findingJson(finding));
    }
    QJsonArray documents;
    for (const DocumentState& state : m_documents) {
        text += line(QStringLiteral("document: %1: %2%3")
                         .arg(state.name, state.state,
                              state.detail.isEmpty() ? QString() : QStringLiteral(": ") + state.detail));
        documents.append(QJsonObject{{QStringLiteral("name"), state.name},
                                     {QStringLiteral("state"), state.state},
                                     {QStringLiteral("detail"), jsonText(state.detail)}});
    }
    for (const Finding& finding : m_findings) {
        if (finding.place == Finding::AfterDocuments)
            text += line(findingLine(finding));
    }
    for (const QString& fact : m_factLines)
        text += line(fact);
    const QString last = verdict(m_package, problems.size(), warnings.size(), m_entries);
    text += line(last);

    QJsonObject json = m_facts;
    json.insert(QStringLiteral("package"), m_package);
    json.insert(QStringLiteral("entries"), static_cast<qint64>(m_entries));
    json.insert(QStringLiteral("files"), static_cast<qint64>(m_files));
    json.insert(QStringLiteral("folders"), static_cast<qint64>(m_folders));
    json.insert(QStringLiteral("bytes"), static_cast<qint64>(m_bytes));
    json.insert(QStringLiteral("documents"), documents);
    json.insert(QStringLiteral("problems"), problems);
    json.insert(QStringLiteral("warnings"), warnings);
    json.insert(QStringLiteral("ok"), problems.isEmpty());
    json.insert(QStringLiteral("verdict"), last);
    return Result{problems.isEmpty() ? ExitDone : ExitFailed, text, json, {}};
}

Result check(const Invocation& invocation)
{
    const QString package = invocation.arguments.constFirst();
    if (const QString whyNot = unreadablePackage(package); !whyNot.isEmpty())
        return failed(whyNot, {{QStringLiteral("package"), package}});
    ZipInput archive;
    if (!archive.OpenZipFile(package.toStdWString())) {
        // Not a package at all is the check's verdict, not a failure to run it.
        const QString cause = unreadableArchive(package);
        const QString last = QStringLiteral("problem: %1").arg(cause.isEmpty() ? quoted(package) + QStringLiteral(" cannot be opened") : cause);
        return Result{ExitFailed, line(last),
                      {{QStringLiteral("package"), package},
                       {QStringLiteral("problems"),
                        QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("archive")},
                                               {QStringLiteral("entry"), QJsonValue(QJsonValue::Null)},
                                               {QStringLiteral("detail"), cause}}}},
                       {QStringLiteral("warnings"), QJsonArray()},
                       {QStringLiteral("ok"), false},
                       {QStringLiteral("verdict"), last}},
                      {}};
    }
    PackageCheck packageCheck(package);
    packageCheck.run(archive);
    return packageCheck.result();
}

} // namespace

CommandList checkCommands()
{
    CommandList commands = {
        {{QStringLiteral("check")}, QStringLiteral("PKG"),
         QStringLiteral("verify every entry and both documents of a package"), 1, 1, &check,
         QStringLiteral(
             "Reads every entry through to its end, writing nothing, and checks its CRC and size; looks at the "
             "two documents, CustomData/FamilyParameters.xml and CustomData/component_editor_version.xml, as "
             "XML; and prints what the category and app-info commands would print.\n\n"
             "Prints one line of entry counts, then one line a finding: \"damaged: 'NAME': why\" for an entry "
             "that does not read whole or does not match its CRC or size; \"unsafe: 'NAME': why\" for one that "
             "would not be extracted (it climbs out of the folder through \"..\", is absolute or starts with a "
             "drive letter, or is a symbolic link); \"bomb: 'NAME': ...\" where the entries expand past 1,100 "
             "times the package's size and the rest are not read; \"legacy-name: 'NAME': ...\" for a name "
             "stored without the UTF-8 mark in a legacy code page; \"duplicate: 'NAME': ...\" for an entry that "
             "lands where an earlier one does. Then \"document: NAME: STATE\" for both documents (well-formed, "
             "missing, unreadable, not well-formed, with the reason), \"category: GUID\" (or none) and the three "
             "app-info lines, and last one verdict line: \"ok: 'PKG': N entries checked, no problem\" or "
             "\"problem: 'PKG': N problems\", either followed by the number of warnings. Legacy names and "
             "duplicates are warnings; everything else that is wrong, and a document without a category GUID "
             "or any application info, is a problem. A large package shows its progress on standard error when "
             "that is a terminal.\n\n"
             "JSON: {\"package\", \"entries\", \"files\", \"folders\", \"bytes\", \"documents\": [{\"name\", "
             "\"state\", \"detail\"}], \"guid\", \"projectAppName\", \"projectAppVersion\", "
             "\"componentEditorVersion\", \"problems\": [{\"kind\", \"entry\", \"detail\"}], \"warnings\": (the "
             "same), \"ok\", \"verdict\"}."),
         QStringLiteral("the package has a problem or is not a zip archive (the verdict line says which), or "
                        "PKG is not a file that can be read (said on standard error)"),
         QStringLiteral("check bracket.zip")},
    };
    // It extracts the documents into temporary folders.
    commands.front().cleansUpOnSignal = true;
    return commands;
}

} // namespace orlabrix::cli
