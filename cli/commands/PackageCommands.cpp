#include "core/Command.h"

#include "files/FileIdentity.h"
#include "commands/PackageDiagnosis.h"
#include "core/Output.h"
#include "core/ProgressLine.h"
#include "platform/Console.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/Cancellation.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cstdio>

#include <optional>
#include <cmath>
#include <utility>

namespace orlabrix::cli {

namespace {

// The reading commands; read gets the package and the JSON fields that name it.
using PackageRead = Result (*)(const QString& package, QJsonObject json);

template <PackageRead read>
Result readPackage(const Invocation& invocation)
{
    const QString package = invocation.arguments.constFirst();
    return read(package, QJsonObject{{QStringLiteral("package"), package}});
}

// A reading that gave nothing: the cause that the library found in that reading,
// with its code (and detail) in the JSON. found and unread as readFailureLine takes
// them.
Result nothingRead(const QString& package, QJsonObject json, const KraZipUtils::ReadReport& report,
                   const QString& found, const QString& unread)
{
    json.insert(QStringLiteral("reason"), QString::fromLatin1(KraZipUtils::ReadFailureCode(report.failure)));
    if (!report.detail.empty())
        json.insert(QStringLiteral("detail"), QString::fromStdWString(report.detail));
    return failed(readFailureLine(package, report, found, unread), json);
}

Result category(const QString& package, QJsonObject json)
{
    KraZipUtils::ReadReport report;
    const QString guid = QString::fromStdWString(KraZipUtils::GetCategoryGuid(package.toStdWString(), report));
    if (guid.isEmpty())
        return nothingRead(
            package, json, report,
            QStringLiteral("%1 has no category element with a GUID").arg(familyParametersEntry()),
            QStringLiteral("%1 cannot be extracted (damaged, or not a plain file)").arg(familyParametersEntry()));
    json.insert(QStringLiteral("guid"), guid);
    return succeeded(line(guid), json);
}

// The document goes to JSON as a string where it is UTF-8, else as base64.
Result familyXml(const QString& package, QJsonObject json)
{
    KraZipUtils::ReadReport report;
    const QByteArray xml =
        QByteArray::fromStdString(KraZipUtils::GetFamilyParametersXml(package.toStdWString(), report));
    if (xml.isEmpty()) {
        const QString unread = QStringLiteral("%1 is empty or cannot be extracted").arg(familyParametersEntry());
        return nothingRead(package, json, report, unread, unread);
    }
    QTextCodec::ConverterState state;
    // The codec counts in int on Qt 6 too; a document is at most 256 MiB.
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(xml.constData(), static_cast<int>(xml.size()), &state);
    const bool utf8 = state.invalidChars == 0 && !text.contains(QChar(0));
    json.insert(QStringLiteral("document"), utf8 ? text : QString::fromLatin1(xml.toBase64()));
    json.insert(QStringLiteral("base64"), !utf8);
    return succeeded(xml, json);
}

Result appInfo(const QString& package, QJsonObject json)
{
    std::wstring appName;
    std::wstring appVersion;
    std::wstring editorVersion;
    KraZipUtils::ReadReport report;
    KraZipUtils::GetProjectAppInfo(package.toStdWString(), appName, appVersion, editorVersion, report);
    if (appName.empty() && appVersion.empty() && editorVersion.empty()) {
        const QString unread = QStringLiteral(
                                   "%1 cannot be extracted or names no ProjectAppName, "
                                   "ProjectAppVersion or ComponentEditorVersion")
                                   .arg(editorVersionEntry());
        return nothingRead(package, json, report, unread, unread);
    }
    const QString name = QString::fromStdWString(appName);
    const QString version = QString::fromStdWString(appVersion);
    const QString editor = QString::fromStdWString(editorVersion);
    json.insert(QStringLiteral("projectAppName"), jsonText(name));
    json.insert(QStringLiteral("projectAppVersion"), jsonText(version));
    json.insert(QStringLiteral("componentEditorVersion"), jsonText(editor));
    return succeeded(line(QStringLiteral("project-app-name: %1").arg(name))
                         + line(QStringLiteral("project-app-version: %1").arg(version))
                         + line(QStringLiteral("component-editor-version: %1").arg(editor)),
                     json);
}

// The update's two long steps, shown on a progress line while it lasts.
class UpdateProgress
{
public:
    explicit UpdateProgress(QString package) : m_package(std::move(package))
    {
        Cancellation::SetProgressObserver(&UpdateProgress::show, this);
    }
    ~UpdateProgress() { Cancellation::SetProgressObserver(nullptr, nullptr); }
    UpdateProgress(const UpdateProgress&) = delete;
    UpdateProgress& operator=(const UpdateProgress&) = delete;

private:
    static void show(void* context, int step, double done)
    {
        auto* progress = static_cast<UpdateProgress*>(context);
        progress->m_line.show(QStringLiteral("%1 %2").arg(step == 0 ? QStringLiteral("checking ")
                                                                    : QStringLiteral("writing  "),
                                                          progress->m_package),
                              done);
    }

    QString m_package;
    ProgressLine m_line;
};

// Why the update does not run, as one line "could not update 'PKG': TEXT: SUBJECT;
// the package is unchanged", with the reason's code in the JSON.
struct Refusal
{
    QString code;
    QString text;
    QString subject; // already quoted where it is a name; may be empty
};

Result refused(const QString& package, QJsonObject json, const Refusal& refusal)
{
    json.insert(QStringLiteral("reason"), refusal.code);
    return failed(QStringLiteral("could not update %1: %2%3; the package is unchanged")
                      .arg(quoted(package), refusal.text,
                           refusal.subject.isEmpty() ? QString() : QStringLiteral(": ") + refusal.subject),
                  json);
}

// The package itself, under any name, which the library would put into itself
// without a word. Whether the document is well-formed XML the library checks, on the
// very bytes it then writes.
std::optional<Refusal> documentIsPackage(const QString& package, const QString& document)
{
    if (detail::isSameFile(package, document))
        return Refusal{QStringLiteral("document_is_package"), QStringLiteral("the document is the package itself"),
                       quoted(document)};
    return std::nullopt;
}

const QString waitOption = QStringLiteral("--wait");
const QString breakLinksOption = QStringLiteral("--break-links");

// The longest wait --wait takes, a year: beyond it, "for ever" is the default.
constexpr double longestWait = 366.0 * 24 * 3600;

// Says once, on a terminal, why nothing seems to happen.
void sayWaiting(void* context)
{
    const QString& package = *static_cast<const QString*>(context);
    writeText(stderr,
              QStringLiteral("orlabrix: waiting for another update of %1 to end\n").arg(quoted(package)).toUtf8());
}

Result updateFamily(const Invocation& invocation)
{
    const QString package = invocation.arguments.at(0);
    const QString document = invocation.arguments.at(1);
    KraZipUtils::UpdateOptions options;
    const QStringList waits = invocation.valuesOf(waitOption);
    if (!waits.isEmpty()) {
        bool isNumber = false;
        const double seconds = waits.constLast().toDouble(&isNumber);
        if (!isNumber || !(seconds >= 0) || seconds > longestWait)
            return usageFailure(
                QStringLiteral("--wait takes a number of seconds, 0 or more, not %1").arg(quoted(waits.constLast())));
        options.lockWaitMilliseconds = std::llround(seconds * 1000.0);
    }
    options.breakHardLinks = invocation.has(breakLinksOption);
    if (standardErrorIsTerminal()) {
        options.waiting = &sayWaiting;
        options.waitingContext = const_cast<QString*>(&package);
    }
    // "document" is the document's text in family-xml; here it is a path.
    QJsonObject json{{QStringLiteral("package"), package},
                     {QStringLiteral("documentPath"), document},
                     {QStringLiteral("updated"), false}};
    if (!invocation.has(QStringLiteral("--force"))) {
        if (const std::optional<Refusal> refusal = documentIsPackage(package, document))
            return refused(package, json, *refusal);
        options.requireWellFormedDocument = true;
    }
    bool updated = false;
    KraZipUtils::UpdateReport report;
    {
        std::optional<UpdateProgress> progress;
        if (standardErrorIsTerminal() && QFileInfo(package).size() >= largePackage)
            progress.emplace(package);
        updated =
            KraZipUtils::UpdateFamilyParameterXml(package.toStdWString(), document.toStdWString(), options, report);
    }
    if (!updated) {
        // The package named once more, however spelt, says nothing new.
        QString subject = QString::fromStdWString(report.subject);
        if (subject == package || detail::isSameFile(subject, package))
            subject.clear();
        const QString detail = QString::fromStdWString(report.detail);
        QStringList said;
        if (!subject.isEmpty())
            said << quoted(subject);
        if (!detail.isEmpty()) {
            said << detail;
            json.insert(QStringLiteral("detail"), detail);
        }
        return refused(package, json,
                       Refusal{QString::fromLatin1(KraZipUtils::UpdateFailureCode(report.failure)),
                               QString::fromStdWString(KraZipUtils::UpdateFailureText(report.failure)),
                               said.join(QStringLiteral(", "))});
    }
    json.insert(QStringLiteral("updated"), true);
    Result result = succeeded(QByteArray(), json);
    result.changedPackage = true;
    return result;
}

} // namespace

CommandList packageCommands()
{
    const QString packageFailure = QStringLiteral(
        "the package cannot be read, or the document or what is asked for is not in it; the "
        "line on standard error names the cause, and with --json \"reason\" gives its code");
    CommandList commands = {
        {{QStringLiteral("category")},
         QStringLiteral("PKG"),
         QStringLiteral("print the category GUID of a component package"),
         1,
         1,
         &readPackage<&category>,
         QStringLiteral("Prints the trimmed GUID attribute of the first \"category\" element of the package's "
                        "CustomData/FamilyParameters.xml, names matched regardless of case.\n\n"
                        "JSON: {\"package\": PKG, \"guid\": the GUID}."),
         packageFailure,
         QStringLiteral("category bracket.zip")},
        {{QStringLiteral("family-xml")},
         QStringLiteral("PKG"),
         QStringLiteral("write the family parameters document to stdout"),
         1,
         1,
         &readPackage<&familyXml>,
         QStringLiteral("Writes CustomData/FamilyParameters.xml as stored, in its own encoding, with carriage "
                        "returns dropped.\n\n"
                        "JSON: {\"package\": PKG, \"document\": the document, \"base64\": false} where the "
                        "document is UTF-8; otherwise the document in base64 and \"base64\": true."),
         packageFailure,
         QStringLiteral("family-xml bracket.zip > FamilyParameters.xml")},
        {{QStringLiteral("app-info")},
         QStringLiteral("PKG"),
         QStringLiteral("print the application and editor versions"),
         1,
         1,
         &readPackage<&appInfo>,
         QStringLiteral("Prints three lines, \"project-app-name: \", \"project-app-version: \" and "
                        "\"component-editor-version: \", each followed by the text of that element in "
                        "CustomData/component_editor_version.xml (empty where it is missing).\n\n"
                        "JSON: {\"package\": PKG, \"projectAppName\", \"projectAppVersion\", "
                        "\"componentEditorVersion\"}, null where missing."),
         QStringLiteral("the package cannot be read, or holds none of the three; the line on standard error "
                        "names the cause, and with --json \"reason\" gives its code"),
         QStringLiteral("app-info bracket.zip")},
        {{QStringLiteral("update-family")},
         QStringLiteral("PKG XML"),
         QStringLiteral("replace the family parameters document with XML"),
         2,
         2,
         &updateFamily,
         QStringLiteral("Writes a new package with XML as its CustomData/FamilyParameters.xml and every other "
                        "entry copied as it is stored, after reading each one through to check it, and puts it "
                        "in the place of PKG in one step: PKG holds the old package or the new one, whole. "
                        "Nothing is unpacked: the update needs room for the new package only. Prints nothing; "
                        "on a terminal, a large package shows its progress on standard error.\n\n"
                        "XML must be a well-formed XML document as the reading commands read it, and not PKG "
                        "itself (under any name: a link, another hard link); --force puts in any file. XML is "
                        "read once: what is checked is what goes in.\n\n"
                        "Updates of one package run one after the other: the update waits for one under way "
                        "(saying so on a terminal after a second) for as long as it takes, or as long as --wait "
                        "says; a signal ends the wait at once. A PKG that this user may not write (read-only, "
                        "another user's, in another user's sticky folder) is refused before anything is made, "
                        "and so is one that has other names (hard links), which would keep the old package, "
                        "unless --break-links is given. The new package gets the old one's permission bits, "
                        "group, access control list and extended attributes, or the update is refused "
                        "(access_not_kept); only root can give it the old owner. A failure is one line, "
                        "\"could not update 'PKG': REASON: WHAT; the package is unchanged\".\n\n"
                        "JSON: {\"package\": PKG, \"documentPath\": XML, \"updated\": true or false}, on "
                        "failure with \"error\" and \"reason\", a code that stays as it is from release to "
                        "release: package_missing, document_missing, permission_denied, not_a_regular_file, "
                        "document_not_regular_file, document_too_large, document_not_well_formed, "
                        "document_is_package, not_a_zip_archive, damaged_package, unsupported_entry, "
                        "unsafe_entry_name, duplicate_entry, path_conflict, inconsistent_entry, leading_bytes, "
                        "document_place_taken, path_too_long, disk_full, read_only, file_size_limit, "
                        "package_changed, package_busy, package_in_use, hard_linked, access_not_kept, "
                        "cancelled or other; and \"detail\" where the reason has more to say (where XML is not "
                        "well-formed, the number of links)."),
         QStringLiteral("the update failed or XML is refused; the package is then unchanged"),
         QStringLiteral("update-family bracket.zip FamilyParameters.xml"),
         {{QStringLiteral("--force"), QStringLiteral("put XML in even if it is not well-formed or is PKG itself")},
          {waitOption, QStringLiteral("give up after SECONDS of waiting for another update of PKG (package_busy)"),
           false, QStringLiteral("SECONDS")},
          {breakLinksOption, QStringLiteral("update a PKG with other names (hard links) too; they keep the old one")}},
         /* writesPackage */ true},
    };
    // Their operations work in temporary folders, which a signal must not leave behind.
    for (Command& command : commands) {
        command.cleansUpOnSignal = true;
        command.takesPaths = &argumentsArePaths;
    }
    return commands;
}

} // namespace orlabrix::cli
