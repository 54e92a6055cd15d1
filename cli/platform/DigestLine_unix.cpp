#include "platform/DigestLine.h"

#include "core/Output.h"

namespace orlabrix::cli {

QByteArray digestLine(const QString& digest, const QString& name, bool forTerminal)
{
    QString shown = name;
    const bool escaped =
        name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'));
    if (escaped)
        shown.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
            .replace(QStringLiteral("\n"), QStringLiteral("\\n"))
            .replace(QStringLiteral("\r"), QStringLiteral("\\r"));
    if (forTerminal)
        shown = withControlsEscaped(shown);
    // The mark says that md5sum -c must undo the escapes; \xNN it cannot, and needs none.
    return (escaped ? "\\" : "") + digest.toUtf8() + "  " + shown.toUtf8() + '\n';
}

} // namespace orlabrix::cli
