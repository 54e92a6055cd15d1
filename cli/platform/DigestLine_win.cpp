/*
 * Turns the name's slashes into backslashes, then escapes control characters for a terminal: a/b
 * is shown as a\b.
 */
#include "platform/DigestLine.h"

#include "core/Output.h"

#include <QDir>

namespace orlabrix::cli {

QByteArray digestLine(const QString& digest, const QString& name, bool forTerminal)
{
    const QString path = QDir::toNativeSeparators(name);
    return digest.toUtf8() + "  " + (forTerminal ? withControlsEscaped(path) : path).toUtf8() + '\n';
}

} // namespace orlabrix::cli
