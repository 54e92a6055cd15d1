#ifndef ORLABRIX_URLENCODER_H
#define ORLABRIX_URLENCODER_H

#include <orlabrix/orlabrixtools_export.h>

#include <QString>

namespace orlabrix {

class ORLABRIXTOOLS_EXPORT UrlEncoder
{
public:
    UrlEncoder();
    UrlEncoder(const UrlEncoder&);
    UrlEncoder& operator=(const UrlEncoder&);
    virtual ~UrlEncoder();

    // Converts text to bytes through the named codec (as QTextCodec knows the names)
    // and percent-encodes every byte but the unreserved characters of RFC 3986, as
    // "%" and two upper-case hexadecimal digits.
    // An unknown or empty codec name gives the text back unencoded. An empty text
    // gives an empty result whatever the codec. Otherwise the bytes are those the
    // codec writes: "UTF-16" and "UTF-32" (also their LE and BE forms) begin with a
    // byte order mark, as Python's encoders of those names do.
    static QString Encode(const QString& text, const QString& codecName);
};

} // namespace orlabrix

#endif // ORLABRIX_URLENCODER_H
