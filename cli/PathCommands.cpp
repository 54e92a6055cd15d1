#include "Command.h"

#include <orlabrix/PathUtils.h>

namespace orlabrix::cli {

namespace {

int appData(const QStringList&)
{
    const std::wstring path = PathUtils::GetAppDataLocalAppFolderPath();
    if (path.empty())
        return failure(QStringLiteral("the application data folder cannot be determined"));
    printLine(path);
    return ExitDone;
}

} // namespace

CommandList pathCommands()
{
    return {
        {{QStringLiteral("path"), QStringLiteral("app-data")}, QString(),
         QStringLiteral("print the application local data folder"), 0, 0, &appData},
    };
}

} // namespace orlabrix::cli
