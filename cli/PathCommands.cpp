#include "Command.h"

#include <orlabrix/PathUtils.h>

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

int appData(const QStringList&)
{
    return printOrFail(PathUtils::GetAppDataLocalAppFolderPath(),
                     QStringLiteral("the application data folder cannot be determined"));
}

int download(const QStringList& a)
{
    return printOrFail(PathUtils::GetComponentDownloadFilePath(wide(a.at(0)), wide(a.at(1)), wide(a.at(2)),
                                                             wide(a.at(3))),
                     noCacheFolder());
}

int xmlDownload(const QStringList& a)
{
    return printOrFail(PathUtils::GetComponentXmlDownloadFilePath(wide(a.at(0)), wide(a.at(1)), wide(a.at(2)),
                                                                wide(a.at(3))),
                     noCacheFolder());
}

int thumbnail(const QStringList& a)
{
    return printOrFail(PathUtils::GetThumbnailDownloadFilePath(wide(a.at(0)), wide(a.at(1))), noCacheFolder());
}

// The editing commands take PROJECT COMPONENT NUMBER first; operation gets them parsed.
template <typename Operation>
int editingPath(const QStringList& a, Operation operation)
{
    bool ok = false;
    const int number = a.at(2).toInt(&ok);
    if (!ok)
        return usageError(QStringLiteral("NUMBER must be an integer, not '%1'").arg(a.at(2)));
    return printOrFail(operation(wide(a.at(0)), wide(a.at(1)), number),
                     QStringLiteral("no editing folder: PROJECT and COMPONENT must not be empty, "
                                    "and the editing folder must be known"));
}

int editingFolder(const QStringList& a)
{
    return editingPath(a, [](const std::wstring& project, const std::wstring& component, int number) {
        return PathUtils::GetProjectComponentEditingFolderPath(project, component, number);
    });
}

int editingFile(const QStringList& a)
{
    return editingPath(a, [&a](const std::wstring& project, const std::wstring& component, int number) {
        return PathUtils::GetProjectComponentEditingComponentFilePath(project, component, number, wide(a.at(3)),
                                                                      wide(a.at(4)));
    });
}

int legendThumbnail(const QStringList& a)
{
    return editingPath(a, [&a](const std::wstring& project, const std::wstring& component, int number) {
        return PathUtils::GetProjectComponentEditingLegendThumbnailFilePath(project, component, number,
                                                                            wide(a.at(3)), wide(a.at(4)));
    });
}

} // namespace

CommandList pathCommands()
{
    return {
        {{QStringLiteral("path"), QStringLiteral("app-data")}, QString(),
         QStringLiteral("print the application local data folder"), 0, 0, &appData},
        {{QStringLiteral("path"), QStringLiteral("download")}, QStringLiteral("FIRST SECOND NAME EXT"),
         QStringLiteral("prepare and print a component download path"), 4, 4, &download},
        {{QStringLiteral("path"), QStringLiteral("xml-download")}, QStringLiteral("FIRST SECOND NAME EXT"),
         QStringLiteral("prepare and print a component XML download path"), 4, 4, &xmlDownload},
        {{QStringLiteral("path"), QStringLiteral("thumbnail")}, QStringLiteral("KEY EXT"),
         QStringLiteral("print the download path of a thumbnail"), 2, 2, &thumbnail},
        {{QStringLiteral("path"), QStringLiteral("editing-folder")}, QStringLiteral("PROJECT COMPONENT NUMBER"),
         QStringLiteral("print a project's editing folder for a component"), 3, 3, &editingFolder},
        {{QStringLiteral("path"), QStringLiteral("editing-file")},
         QStringLiteral("PROJECT COMPONENT NUMBER NAME EXT"),
         QStringLiteral("make a new working-copy folder and print the file path in it"), 5, 5, &editingFile},
        {{QStringLiteral("path"), QStringLiteral("legend-thumbnail")},
         QStringLiteral("PROJECT COMPONENT NUMBER NAME EXT"),
         QStringLiteral("print the legend thumbnail path of a working copy"), 5, 5, &legendThumbnail},
    };
}

} // namespace orlabrix::cli
