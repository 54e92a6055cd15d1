#include "core/Command.h"

#include "core/Output.h"

#include <orlabrix/PathUtils.h>

#include <QRegularExpression>

#include <optional>

namespace orlabrix::cli {

namespace {

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

QString noCacheFolder()
{
    return QStringLiteral("the cache folder cannot be determined");
}

Result pathOrFail(const std::wstring& path, const QString& whyNot)
{
    const QString text = QString::fromStdWString(path);
    if (text.isEmpty())
        return failed(whyNot, {{QStringLiteral("path"), QJsonValue(QJsonValue::Null)}});
    return succeeded(line(text), {{QStringLiteral("path"), text}});
}

Result appData(const Invocation&)
{
    return pathOrFail(PathUtils::GetAppDataLocalAppFolderPath(),
                      QStringLiteral("the application data folder cannot be determined"));
}

Result download(const Invocation& invocation)
{
    const QStringList& a = invocation.arguments;
    return pathOrFail(PathUtils::GetComponentDownloadFilePath(wide(a.at(0)), wide(a.at(1)), wide(a.at(2)),
                                                              wide(a.at(3))),
                      noCacheFolder());
}

Result xmlDownload(const Invocation& invocation)
{
    const QStringList& a = invocation.arguments;
    return pathOrFail(PathUtils::GetComponentXmlDownloadFilePath(wide(a.at(0)), wide(a.at(1)), wide(a.at(2)),
                                                                 wide(a.at(3))),
                      noCacheFolder());
}

Result thumbnail(const Invocation& invocation)
{
    const QStringList& a = invocation.arguments;
    return pathOrFail(PathUtils::GetThumbnailDownloadFilePath(wide(a.at(0)), wide(a.at(1))), noCacheFolder());
}

// A plain decimal number: an optional minus sign and digits, nothing around them.
std::optional<int> decimalNumber(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

// The editing commands take PROJECT COMPONENT NUMBER first; operation gets them parsed.
template <typename Operation>
Result editingPath(const QStringList& a, Operation operation)
{
    const std::optional<int> number = decimalNumber(a.at(2));
    if (!number)
        return usageFailure(QStringLiteral("NUMBER must be a decimal integer, not %1").arg(quoted(a.at(2))));
    return pathOrFail(operation(wide(a.at(0)), wide(a.at(1)), *number),
                      QStringLiteral("no editing folder: PROJECT and COMPONENT must not be empty, "
                                     "and the editing folder must be known"));
}

Result editingFolder(const Invocation& invocation)
{
    return editingPath(invocation.arguments,
                       [](const std::wstring& project, const std::wstring& component, int number) {
                           return PathUtils::GetProjectComponentEditingFolderPath(project, component, number);
                       });
}

Result editingFile(const Invocation& invocation)
{
    const QStringList& a = invocation.arguments;
    return editingPath(a, [&a](const std::wstring& project, const std::wstring& component, int number) {
        return PathUtils::GetProjectComponentEditingComponentFilePath(project, component, number, wide(a.at(3)),
                                                                      wide(a.at(4)));
    });
}

Result legendThumbnail(const Invocation& invocation)
{
    const QStringList& a = invocation.arguments;
    return editingPath(a, [&a](const std::wstring& project, const std::wstring& component, int number) {
        return PathUtils::GetProjectComponentEditingLegendThumbnailFilePath(project, component, number, wide(a.at(3)),
                                                                            wide(a.at(4)));
    });
}

} // namespace

CommandList pathCommands()
{
    const QString json = QStringLiteral("JSON: {\"path\": the path}.");
    const QString noFolder = QStringLiteral("the folder it lies in cannot be determined or made");
    const QString noEditing = QStringLiteral(
        "PROJECT or COMPONENT is empty, or the editing folder cannot be "
        "determined or made");
    const QString number = QStringLiteral("NUMBER is a decimal integer (a negative one such as -7 included). ");
    return {
        {{QStringLiteral("path"), QStringLiteral("app-data")},
         QString(),
         QStringLiteral("print the application local data folder"),
         0,
         0,
         &appData,
         QStringLiteral("Prints the folder below which the package commands extract their documents, each "
                        "into a {uuid} folder that is removed again; it is not created.\n\n")
             + json,
         QStringLiteral("the folder cannot be determined (no home folder)"),
         QStringLiteral("path app-data")},
        {{QStringLiteral("path"), QStringLiteral("download")},
         QStringLiteral("FIRST SECOND NAME EXT"),
         QStringLiteral("prepare and print a component download path"),
         4,
         4,
         &download,
         QStringLiteral("Prints FIRST/SECOND/NAME in the component cache, with the extension EXT appended unless "
                        "NAME ends with it already; creates the folder and removes a file standing at that "
                        "path.\n\n")
             + json,
         noFolder,
         QStringLiteral("path download 12 34 bracket zip")},
        {{QStringLiteral("path"), QStringLiteral("xml-download")},
         QStringLiteral("FIRST SECOND NAME EXT"),
         QStringLiteral("prepare and print a component XML download path"),
         4,
         4,
         &xmlDownload,
         QStringLiteral("As path download, the same path with the same effects, for a component's XML "
                        "companion.\n\n")
             + json,
         noFolder,
         QStringLiteral("path xml-download 12 34 bracket.xml xml")},
        {{QStringLiteral("path"), QStringLiteral("thumbnail")},
         QStringLiteral("KEY EXT"),
         QStringLiteral("print the download path of a thumbnail"),
         2,
         2,
         &thumbnail,
         QStringLiteral("Prints the path in the thumbnail cache of the file named by the MD5 digest of KEY "
                        "with the extension EXT.\n\n")
             + json,
         noFolder,
         QStringLiteral("path thumbnail https://example.com/t/42 png")},
        {{QStringLiteral("path"), QStringLiteral("editing-folder")},
         QStringLiteral("PROJECT COMPONENT NUMBER"),
         QStringLiteral("print a project's editing folder for a component"),
         3,
         3,
         &editingFolder,
         QStringLiteral("Prints PROJECT/COMPONENT/NUMBER in the editing folder. ") + number + QStringLiteral("\n\n")
             + json,
         noEditing,
         QStringLiteral("path editing-folder tower bracket 3")},
        {{QStringLiteral("path"), QStringLiteral("editing-file")},
         QStringLiteral("PROJECT COMPONENT NUMBER NAME EXT"),
         QStringLiteral("make a working-copy folder, print a file in it"),
         5,
         5,
         &editingFile,
         QStringLiteral("Creates a new {uuid} folder in PROJECT/COMPONENT/NUMBER of the editing folder and "
                        "prints the path of NAME in it, with the extension EXT appended unless NAME ends "
                        "with it already; every call makes another folder. ")
             + number + QStringLiteral("\n\n") + json,
         noEditing,
         QStringLiteral("path editing-file tower bracket 3 bracket zip")},
        {{QStringLiteral("path"), QStringLiteral("legend-thumbnail")},
         QStringLiteral("PROJECT COMPONENT NUMBER NAME EXT"),
         QStringLiteral("print the legend thumbnail path of a working copy"),
         5,
         5,
         &legendThumbnail,
         QStringLiteral("Prints the path of NAME in PROJECT/COMPONENT/NUMBER of the editing folder, with the "
                        "extension EXT always appended. ")
             + number + QStringLiteral("\n\n") + json,
         noEditing,
         QStringLiteral("path legend-thumbnail tower bracket 3 legend png")},
    };
}

} // namespace orlabrix::cli
