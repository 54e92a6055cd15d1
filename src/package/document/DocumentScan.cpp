#include "package/document/DocumentScan.h"

#include "frame/QtPort.h"

#include <QIODevice>
#include <QXmlStreamEntityDeclaration>
#include <QXmlStreamNamespaceDeclaration>

#include <algorithm>

namespace orlabrix::detail {

namespace {

// Read from the device at a time: a whole number of code units of any width.
constexpr qint64 readSize = 64 * 1024;
// The most that one piece handed to the reader may hold.
constexpr qint64 pieceEstimate = DocumentScan::maxTokenCharacters / 4;
// What may be fed for one token: the reader knows that a text has ended only once
// it has seen the character after it.
constexpr qint64 tokenFeedLimit = qint64(DocumentScan::maxTokenCharacters) + 1;
// The reader compares each attribute of a start tag with every other one, so their
// number costs time as its square: every "=" counts this much more, which keeps a
// start tag below some 12,000 attributes.
constexpr qint64 equalsSignCost = DocumentScan::maxTokenCharacters / (12 * 1024);

// What a reference to one of these entities can give. A value that refers to other
// entities may give anything up to the reader's limit; a character reference or a
// predefined entity gives at most two UTF-16 code units.
int referenceExpansion(const QXmlStreamEntityDeclarations& entities)
{
    int most = 2;
    for (const QXmlStreamEntityDeclaration& entity : entities) {
        const auto value = entity.value(); // QStringRef in Qt 5, QStringView in Qt 6
        const bool refers = value.contains(QLatin1Char('&')) || value.contains(QLatin1Char('%'));
        most = std::max(most,
                        refers ? DocumentScan::entityExpansionLimit
                               : static_cast<int>(std::min<QtSize>(value.size(), DocumentScan::entityExpansionLimit)));
    }
    return most;
}

// What a code unit may become in the reader: what it can be in UTF-16, an entity
// reference the most it can expand into, a possible attribute the time it takes.
qint64 unitEstimate(char32_t unit, int width, int referenceExpansion)
{
    qint64 cost = width == 4 ? 2 : 1;
    if (unit == U'&' || unit == U'%')
        cost += referenceExpansion;
    else if (unit == U'=')
        cost += equalsSignCost;
    return cost;
}

// The code units of the byte-order mark that start bytes, if any.
int byteOrderMarkUnits(const QByteArray& bytes, CodeUnits units)
{
    if (units.width == 1)
        return bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    return bytes.size() >= units.width && codeUnitAt(bytes.constData(), units) == 0xfeff ? 1 : 0;
}

} // namespace

DocumentScan::DocumentScan(QIODevice& device) : m_device(device)
{
    m_reader.setEntityExpansionLimit(entityExpansionLimit);
}

QXmlStreamReader::TokenType DocumentScan::end()
{
    m_ended = true;
    return QXmlStreamReader::Invalid;
}

QXmlStreamReader::TokenType DocumentScan::readNext()
{
    while (!m_ended) {
        const QXmlStreamReader::TokenType type = m_reader.readNext();
        if (type == QXmlStreamReader::Invalid) {
            if (m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
                continue;
            return end();
        }
        noteToken(type);
        return m_ended ? QXmlStreamReader::Invalid : type;
    }
    return QXmlStreamReader::Invalid;
}

// Hands the reader the next piece of the document, or says why not: the document
// is all fed, or the token in progress would grow beyond the bound.
bool DocumentScan::feed()
{
    while (m_pending.isEmpty()) {
        if (m_deviceDone)
            return false;
        m_pending = m_device.read(readSize);
        if (m_pending.size() < readSize)
            m_deviceDone = true;
        if (!m_unitsKnown) {
            m_units = detectCodeUnits(m_pending);
            m_unitsKnown = true;
            m_markUnits = byteOrderMarkUnits(m_pending, m_units);
        }
        dropCarriageReturns(m_pending, m_units);
    }

    // All that was fed from the start of the token in progress counts for it, and
    // the piece ends where the token would pass the bound. The start is first taken
    // as the start of the piece that holds it, which costs nothing; only a token
    // that comes near the bound has its start found to the unit.
    const int width = m_units.width;
    const QtSize whole = m_pending.size() - m_pending.size() % width;
    QtSize take = 0;
    qint64 estimate = 0;
    for (const bool exact : {false, true}) {
        const qint64 tokenEstimate = m_fedEstimate - tokenStartEstimate(exact);
        bool atBound = false;
        take = 0;
        estimate = 0;
        while (take < whole) {
            const qint64 cost =
                unitEstimate(codeUnitAt(m_pending.constData() + take, m_units), width, m_referenceExpansion);
            if (take > 0 && estimate + cost > pieceEstimate)
                break;
            if (tokenEstimate + estimate + cost > tokenFeedLimit) {
                atBound = true;
                break;
            }
            estimate += cost;
            take += width;
        }
        if (!atBound)
            break;
    }
    if (take == 0 && whole > 0)
        return false;
    if (take == whole && m_deviceDone)
        take = m_pending.size(); // a partial unit at the very end goes as it is
    m_lastPiece = m_pending.left(take);
    m_lastPieceStart = {m_fedUnits, m_fedEstimate};
    m_lastPieceExpansion = m_referenceExpansion;
    m_fedUnits += take / width;
    m_fedEstimate += estimate;
    m_reader.addData(m_lastPiece);
    m_pending.remove(0, take);
    return true;
}

// The reader has given a token: the next one starts where it stopped reading. It
// counts UTF-16 code units, which are never more than the document's code units
// (half as many for UTF-32), so the start found is never later than the true one.
void DocumentScan::markTokenStart()
{
    const qint64 read = m_reader.characterOffset() + m_markUnits; // the reader does not count the mark
    const qint64 units = std::min(m_units.width == 4 ? read / 2 : read, m_fedUnits);
    // Inside an earlier piece, whose units are gone, the start stays where it was.
    if (units <= m_tokenStartUnits || units < m_lastPieceStart.units)
        return;
    m_tokenStartUnits = units;
    m_startPiece = m_lastPiece; // shared, not copied
    m_startPieceAt = m_lastPieceStart;
    m_startPieceExpansion = m_lastPieceExpansion;
}

// What was fed before the start of the token in progress may become: counted to the
// unit when exact, else up to the start of the piece that holds it, which is less.
qint64 DocumentScan::tokenStartEstimate(bool exact) const
{
    qint64 estimate = m_startPieceAt.estimate;
    if (!exact)
        return estimate;
    const int width = m_units.width;
    const qint64 units = m_tokenStartUnits - m_startPieceAt.units;
    for (qint64 unit = 0; unit < units; ++unit) {
        const char* at = m_startPiece.constData() + static_cast<QtSize>(unit * width);
        estimate += unitEstimate(codeUnitAt(at, m_units), width, m_startPieceExpansion);
    }
    return estimate;
}

void DocumentScan::noteToken(QXmlStreamReader::TokenType type)
{
    // The reader reports comments and processing instructions inside the DTD as
    // tokens of their own while the DTD's text goes on growing, so everything up
    // to the DTD or the root element counts as one token.
    if (m_entitiesKnown || type == QXmlStreamReader::DTD || type == QXmlStreamReader::StartElement)
        markTokenStart();
    switch (type) {
    case QXmlStreamReader::DTD:
        m_referenceExpansion = referenceExpansion(m_reader.entityDeclarations());
        m_entitiesKnown = true;
        break;
    case QXmlStreamReader::StartElement: {
        // Entities are declared in the DTD, before the root element, or not at all.
        if (!m_entitiesKnown) {
            m_referenceExpansion = referenceExpansion(QXmlStreamEntityDeclarations());
            m_entitiesKnown = true;
        }
        qint64 size = m_reader.qualifiedName().size();
        for (const QXmlStreamNamespaceDeclaration& declaration : m_reader.namespaceDeclarations())
            size += declaration.prefix().size() + declaration.namespaceUri().size();
        m_openSizes.append(size);
        m_openCharacters += size;
        if (m_openSizes.size() > maxDepth || m_openCharacters > maxTokenCharacters)
            end();
        break;
    }
    case QXmlStreamReader::EndElement:
        if (!m_openSizes.isEmpty())
            m_openCharacters -= m_openSizes.takeLast();
        break;
    default:
        break;
    }
}

std::optional<QString> DocumentScan::readElementText()
{
    QString text;
    bool tooLong = false;
    const auto result = [&]() -> std::optional<QString> {
        if (tooLong)
            return std::nullopt;
        return text;
    };
    for (;;) {
        switch (readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (!tooLong && text.size() + m_reader.text().size() > maxTextCharacters) {
                tooLong = true;
                text = QString();
            } else if (!tooLong) {
                text += m_reader.text();
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::StartElement:
            m_reader.raiseError(QStringLiteral("Expected character data."));
            end();
            return result();
        default: // the end of the element, of the document, or an error
            return result();
        }
    }
}

} // namespace orlabrix::detail
