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
    // and percent-encodes every byte but the unreserved characters of RFC 3986.
    // An unknown or empty codec name gives the text back unencoded.
    static QString Encode(const QString& text, const QString& codecName);
};

} // namespace orlabrix

#endif // ORLABRIX_URLENCODER_H
