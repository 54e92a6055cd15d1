#include "Command.h"

#include "Console.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/ZipOutput.h>

#include <QByteArray>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace orlabrix::cli {

namespace {

std::wstring packageArgument(const QStringList& arguments)
{
    return arguments.constFirst().toStdWString();
}

int category(const QStringList& arguments)
{
    const std::wstring guid = KraZipUtils::GetCategoryGuid(packageArgument(arguments));
    return printOrFail(guid, QStringLiteral("no category GUID found in '%1'").arg(arguments.constFirst()));
}

int familyXml(const QStringList& arguments)
{
    const std::string xml = KraZipUtils::GetFamilyParametersXml(packageArgument(arguments));
    if (xml.empty())
        return failure(QStringLiteral("no family parameters document read from '%1'").arg(arguments.constFirst()));
    printBytes(QByteArray::fromStdString(xml));
    return ExitDone;
}

int appInfo(const QStringList& arguments)
{
    std::wstring appName;
    std::wstring appVersion;
    std::wstring editorVersion;
    KraZipUtils::GetProjectAppInfo(packageArgument(arguments), appName, appVersion, editorVersion);
    if (appName.empty() && appVersion.empty() && editorVersion.empty())
        return failure(QStringLiteral("no application info found in '%1'").arg(arguments.constFirst()));
    printLine(QStringLiteral("project-app-name: %1").arg(QString::fromStdWString(appName)));
    printLine(QStringLiteral("project-app-version: %1").arg(QString::fromStdWString(appVersion)));
    printLine(QStringLiteral("component-editor-version: %1").arg(QString::fromStdWString(editorVersion)));
    return ExitDone;
}

// Packages that take long enough to update for a progress line to help.
constexpr qint64 largePackage = 32 * 1024 * 1024;

// One line on a terminal, redrawn as the update goes on and wiped at its end, so
// that a failure line that follows stands alone.
class ProgressLine
{
public:
    explicit ProgressLine(const QString& package) : m_package(package)
    {
        ZipOutput::SetProgressObserver(&ProgressLine::show, this);
    }
    ~ProgressLine()
    {
        ZipOutput::SetProgressObserver(nullptr, nullptr);
        if (m_width > 0)
            std::fprintf(stderr, "\r%*s\r", m_width, "");
        std::fflush(stderr);
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    static void show(void* context, int step, double done)
    {
        auto* line = static_cast<ProgressLine*>(context);
        const int percent = static_cast<int>(done * 100);
        if (step == line->m_step && percent == line->m_percent)
            return;
        line->m_step = step;
        line->m_percent = percent;
        const QByteArray text = QStringLiteral("orlabrix: %1 %2 %3%")
                                    .arg(step == 0 ? QStringLiteral("unpacking") : QStringLiteral("writing  "),
                                         line->m_package)
                                    .arg(percent, 3)
                                    .toUtf8();
        line->m_width = std::max(line->m_width, static_cast<int>(text.size()));
        std::fprintf(stderr, "\r%s", text.constData());
        std::fflush(stderr);
    }

    QString m_package;
    int m_step = -1;
    int m_percent = -1;
    int m_width = 0;
};

int updateFamily(const QStringList& arguments)
{
    const QString package = arguments.at(0);
    const QString document = arguments.at(1);
    // The operation says only yes or no; these two causes are worth telling apart.
    if (!QFileInfo(package).isFile())
        return failure(QStringLiteral("no package file at '%1'").arg(package));
    if (!QFileInfo(document).isFile())
        return failure(QStringLiteral("no document file at '%1'").arg(document));
    bool updated = false;
    {
        std::optional<ProgressLine> progress;
        if (standardErrorIsTerminal() && QFileInfo(package).size() >= largePackage)
            progress.emplace(package);
        updated = KraZipUtils::UpdateFamilyParameterXml(package.toStdWString(), document.toStdWString());
    }
    if (!updated)
        return failure(QStringLiteral("could not update '%1'; the package is unchanged").arg(package));
    return ExitDone;
}

} // namespace

CommandList packageCommands()
{
    return {
        {{QStringLiteral("category")}, QStringLiteral("PKG"),
         QStringLiteral("print the category GUID of a component package"), 1, 1, &category},
        {{QStringLiteral("family-xml")}, QStringLiteral("PKG"),
         QStringLiteral("write the family parameters document of a package to stdout"), 1, 1, &familyXml},
        {{QStringLiteral("app-info")}, QStringLiteral("PKG"),
         QStringLiteral("print the project application and editor versions recorded in a package"), 1, 1,
         &appInfo},
        {{QStringLiteral("update-family")}, QStringLiteral("PKG XML"),
         QStringLiteral("replace the family parameters document of a package with the file XML"), 2, 2,
         &updateFamily},
    };
}

} // namespace orlabrix::cli
