#include "Command.h"

#include <orlabrix/CipherUtils.h>

namespace orlabrix::cli {

namespace {

int fileMd5(const QStringList& arguments)
{
    const std::wstring digest = CipherUtils::GetFileMd5(arguments.at(0).toStdWString());
    return printOrFail(digest, QStringLiteral("cannot read '%1'").arg(arguments.at(0)));
}

int textMd5(const QStringList& arguments)
{
    const std::wstring digest = CipherUtils::ToMd5(arguments.at(0).toStdWString());
    return printOrFail(digest, QStringLiteral("an empty text has no digest"));
}

} // namespace

CommandList cipherCommands()
{
    return {
        {{QStringLiteral("md5")}, QStringLiteral("FILE"),
         QStringLiteral("print the MD5 digest of a file's contents"), 1, 1, &fileMd5},
        {{QStringLiteral("md5"), QStringLiteral("--text")}, QStringLiteral("TEXT"),
         QStringLiteral("print the MD5 digest of a text's UTF-8 bytes"), 1, 1, &textMd5},
    };
}

} // namespace orlabrix::cli
