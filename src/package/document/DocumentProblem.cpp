/*
 * Runs DocumentScan over a whole document and turns the way the scan ended into an answer:
 * well-formed, stopped on request, or broken at a given place.
 */
#include "package/document/DocumentProblem.h"

#include "package/document/DocumentScan.h"

#include <QLocale>

namespace orlabrix::detail {

std::optional<QString> documentProblem(QIODevice& device, const std::function<bool()>& stopAsked)
{
    DocumentScan scan(device);
    // tokens starts at 0, so a stop is noticed before the first read.
    for (unsigned long tokens = 0; !scan.atEnd(); ++tokens) {
        // A long document must not hold off a stop asked for.
        if (tokens % 1024 == 0 && stopAsked())
            return std::nullopt;
        if (scan.readNext() == QXmlStreamReader::EndDocument)
            return QString();
    }
    const QXmlStreamReader& reader = scan.reader();
    const QString where = QStringLiteral("line %1, column %2").arg(reader.lineNumber()).arg(reader.columnNumber());
    // A scan stopped at one of DocumentScan's bounds leaves the reader with no error or with a
    // premature end, as a truncated document does, so the two share the last message.
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("%1: %2").arg(where, reader.errorString());
    const QLocale c = QLocale::c();
    return QStringLiteral(
               "%1: the document ends early, or goes beyond what the library reads (%2 characters a "
               "token, %3 levels of elements)")
        .arg(where, c.toString(DocumentScan::maxTokenCharacters), c.toString(DocumentScan::maxDepth));
}

} // namespace orlabrix::detail
