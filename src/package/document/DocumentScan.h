#ifndef ORLABRIX_PACKAGE_DOCUMENTSCAN_H
#define ORLABRIX_PACKAGE_DOCUMENTSCAN_H

#include "package/document/DocumentEncoding.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>

#include <optional>

class QIODevice;

namespace orlabrix::detail {

// An extracted document read as XML in memory bounded by the figures below,
// whatever it holds. The file is fed to the reader in small pieces, with carriage
// returns dropped as characters of the document's encoding (as the text mode of
// the reading operations did for single-byte encodings). The scan ends, as at an
// XML error, when going on would take more:
// - any one token (text, comment, CDATA section, start tag with its attributes,
//   the DTD, or all that comes before the DTD or the root element together)
//   longer than maxTokenCharacters after entities are expanded; since the reader
//   cannot be asked how far it has got inside a token, each entity reference fed
//   is counted as the most it can expand into, each "=" (a possible attribute,
//   which the reader compares with all others of its start tag) as 341 characters,
//   and each code unit as what it can be in UTF-16 (a UTF-8 byte as one). A token
//   of plain characters in an 8-bit encoding or UTF-16 is read up to exactly
//   maxTokenCharacters (with the one character after it that shows its end);
// - elements nested deeper than maxDepth, or open elements whose names and
//   namespace declarations exceed maxTokenCharacters together.
class DocumentScan
{
public:
    static constexpr int maxTokenCharacters = 4 * 1024 * 1024;
    static constexpr int maxDepth = 1024;
    // One entity reference expands into no more than this (the reader refuses more).
    static constexpr int entityExpansionLimit = 4096;
    // The longest element text that readElementText gives.
    static constexpr int maxTextCharacters = 64 * 1024;

    // device is open for reading, in binary mode, and outlives the scan.
    explicit DocumentScan(QIODevice& device);

    // The next token, as QXmlStreamReader::readNext gives it; Invalid once the
    // document has ended, broken off, broken or gone beyond the bounds.
    QXmlStreamReader::TokenType readNext();
    bool atEnd() const { return m_ended; }
    const QXmlStreamReader& reader() const { return m_reader; }

    // On a start element: its text as QXmlStreamReader::readElementText gives it
    // with ErrorOnUnexpectedElement (a child element is an error that ends the
    // scan, the text before it is given). Nothing when the text is longer than
    // maxTextCharacters; the scan then goes on after the element.
    std::optional<QString> readElementText();

private:
    bool feed();
    void noteToken(QXmlStreamReader::TokenType type);
    void markTokenStart();
    qint64 tokenStartEstimate(bool exact) const;
    QXmlStreamReader::TokenType end();

    QIODevice& m_device;
    QXmlStreamReader m_reader;
    CodeUnits m_units;
    bool m_unitsKnown = false;
    QByteArray m_pending; // read and cleaned, not yet fed
    bool m_deviceDone = false;
    bool m_ended = false;
    // A place in what was fed: code units before it, and what they may become.
    struct Place
    {
        qint64 units = 0;
        qint64 estimate = 0;
    };
    qint64 m_fedUnits = 0;
    qint64 m_fedEstimate = 0;
    QByteArray m_lastPiece; // the piece fed last, with where it began
    Place m_lastPieceStart;
    int m_lastPieceExpansion = entityExpansionLimit;
    // Where the token in progress began (or earlier), and the piece that holds it.
    qint64 m_tokenStartUnits = 0;
    QByteArray m_startPiece;
    Place m_startPieceAt;
    int m_startPieceExpansion = entityExpansionLimit;
    int m_markUnits = 0; // of the byte-order mark
    // The most one entity reference can give: any until the DTD has been read.
    int m_referenceExpansion = entityExpansionLimit;
    bool m_entitiesKnown = false;
    QVector<qint64> m_openSizes; // per open element: its name and namespace declarations
    qint64 m_openCharacters = 0;
};

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_DOCUMENTSCAN_H
