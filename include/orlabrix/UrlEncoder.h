#ifndef ORLABRIX_URLENCODER_H
#define ORLABRIX_URLENCODER_H

#include <orlabrix/orlabrixtools_export.h>

#include <QString>

namespace orlabrix {

/// \brief Percent-encoding of a text through a named character encoding, for query
/// strings of a service that expects other bytes than UTF-8 (GBK, say).
///
/// Unlike QUrl::toPercentEncoding, which always encodes UTF-8, the bytes are the
/// named codec's. Nothing is written anywhere, and no state is kept.
class ORLABRIXTOOLS_EXPORT UrlEncoder
{
public:
    /// Holds nothing: Encode is static.
    UrlEncoder();
    /// Copies nothing.
    UrlEncoder(const UrlEncoder&);
    /// Assigns nothing.
    UrlEncoder& operator=(const UrlEncoder&);
    /// Nothing to release.
    virtual ~UrlEncoder();

    /// \brief Percent-encodes text in the bytes of the named codec.
    ///
    /// Converts text to bytes through the codec named codecName (as QTextCodec knows
    /// the names) and percent-encodes every byte but the unreserved characters of
    /// RFC 3986, as "%" and two upper-case hexadecimal digits. The bytes are those the
    /// codec writes: "UTF-16" and "UTF-32" (also their LE and BE forms) begin with a
    /// byte order mark, as Python's encoders of those names do.
    /// \return The encoded text, such as "%D6%D0" for "中" through "GBK"; empty for an
    ///         empty text whatever the codec.
    /// \onfailure An unknown or empty codec name gives the text back unencoded.
    static QString Encode(const QString& text, const QString& codecName);
};

} // namespace orlabrix

#endif // ORLABRIX_URLENCODER_H
