#include "XmlCheck.h"

#include "package/DocumentScan.h"

#include <orlabrix/ZipOutput.h>

namespace orlabrix::cli {

QString xmlError(QIODevice& device)
{
    detail::DocumentScan scan(device);
    while (!scan.atEnd()) {
        // A long document must not hold off a signal.
        if (ZipOutput::IsCancelled())
            return QStringLiteral("stopped before the end");
        if (scan.readNext() == QXmlStreamReader::EndDocument)
            return QString();
    }
    const QXmlStreamReader& reader = scan.reader();
    const QString where = QStringLiteral("line %1, column %2").arg(reader.lineNumber()).arg(reader.columnNumber());
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("%1: %2").arg(where, reader.errorString());
    return QStringLiteral("%1: the document ends early, or goes beyond what orlabrix reads (%2 characters a token, "
                          "%3 levels of elements)")
        .arg(where, QString::number(detail::DocumentScan::maxTokenCharacters),
             QString::number(detail::DocumentScan::maxDepth));
}

} // namespace orlabrix::cli
