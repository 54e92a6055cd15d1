#include "core/Command.h"

#include "core/Output.h"
#include "platform/Console.h"
#include "platform/DigestLine.h"

#include <orlabrix/CipherUtils.h>

#include <QFileInfo>
#include <QJsonArray>

#include <cerrno>
#include <cstdio>

namespace orlabrix::cli {

namespace {

const QString textOption = QStringLiteral("--text");
const QString standardInput = QStringLiteral("-");

struct Digest
{
    QString md5; // empty when the file could not be read
    QString whyNot;
};

Digest digestOf(const QString& name)
{
    if (name == standardInput) {
        // The C stream itself: on Windows, QFile calls the end of a pipe an error.
        QByteArray bytes;
        char buffer[65536];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof(buffer), stdin)) > 0)
            bytes.append(buffer, static_cast<int>(count));
        if (std::ferror(stdin)) {
            const int error = errno;
            return {QString(), QStringLiteral("cannot read standard input: %1").arg(systemMessage(error))};
        }
        return {QString::fromStdWString(CipherUtils::GetBytesMd5(bytes)), QString()};
    }
    const QString md5 = QString::fromStdWString(CipherUtils::GetFileMd5(name.toStdWString()));
    if (!md5.isEmpty())
        return {md5, QString()};
    const QFileInfo info(name);
    if (!info.exists())
        return {QString(), QStringLiteral("%1 does not exist").arg(quoted(name))};
    if (info.isDir())
        return {QString(), QStringLiteral("%1 is a folder").arg(quoted(name))};
    if (!info.isFile())
        return {QString(), QStringLiteral("%1 is not a regular file").arg(quoted(name))};
    return {QString(), QStringLiteral("cannot read %1").arg(quoted(name))};
}

Result textMd5(const QString& text)
{
    const QString digest = QString::fromStdWString(CipherUtils::ToMd5(text.toStdWString()));
    QJsonObject json{{QStringLiteral("text"), text}};
    if (digest.isEmpty())
        return failed(QStringLiteral("an empty text has no digest"), json);
    json.insert(QStringLiteral("md5"), digest);
    return succeeded(line(digest), json);
}

// Every file, one or several, gives its digest line, so that the output feeds md5sum -c
// (or a Windows script) and a script's glob reads the same whatever it matches; a text
// has no name, and gives its digest alone.
Result md5(const Invocation& invocation)
{
    if (invocation.has(textOption)) {
        if (invocation.arguments.size() != 1)
            return usageFailure(QStringLiteral("usage: orlabrix md5 --text TEXT"));
        return textMd5(invocation.arguments.constFirst());
    }
    Result result;
    const bool forTerminal = standardOutputIsTerminal();
    QJsonArray files;
    for (const QString& name : invocation.arguments) {
        const Digest digest = digestOf(name);
        QJsonObject file{{QStringLiteral("file"), name}};
        if (digest.md5.isEmpty()) {
            result.exitCode = ExitFailed;
            result.errors += digest.whyNot;
            file.insert(QStringLiteral("error"), digest.whyNot);
        } else {
            result.text += digestLine(digest.md5, name, forTerminal);
            file.insert(QStringLiteral("md5"), digest.md5);
        }
        files.append(file);
    }
    result.json.insert(QStringLiteral("files"), files);
    return result;
}

bool digestsFiles(const Invocation& invocation)
{
    return !invocation.has(textOption);
}

} // namespace

CommandList cipherCommands()
{
    CommandList commands = {
        {{QStringLiteral("md5")},
         QStringLiteral("FILE... | md5 --text TEXT"),
         QStringLiteral("print the MD5 digests of files, or of a text"),
         1,
         manyArguments,
         &md5,
         QStringLiteral("Prints a line for each FILE: the digest as 32 lower-case hexadecimal digits, two "
                        "blanks and the name. On Linux and other Unix systems the line is md5sum's, so that "
                        "'md5sum -c' checks it: a name with a backslash or a line end is escaped, the line then "
                        "starting with a backslash. On Windows the name is the path in backslashes, nothing "
                        "escaped, so that 'for /f \"tokens=1,*\"' and PowerShell's -split take the line apart. "
                        "On a terminal every other control character of a name is written as \\xNN; in a pipe "
                        "or a file it stays as it is, since md5sum -c reads it so. A FILE "
                        "of \"-\" is standard input. A file that cannot be read is named on standard error "
                        "and the others are still digested. With --text the digest alone.\n\n"
                        "JSON: {\"files\": [{\"file\": FILE, \"md5\": the digest, or \"error\": why not}, ...]}; "
                        "with --text {\"text\": TEXT, \"md5\": the digest}."),
         QStringLiteral("a file cannot be read, or the text is empty"),
         QStringLiteral("md5 bracket.zip thumbnail.png"),
         {{textOption, QStringLiteral("digest the UTF-8 bytes of the one argument TEXT")}}},
    };
    commands.front().takesPaths = &digestsFiles;
    return commands;
}

} // namespace orlabrix::cli
