#ifndef ORLABRIX_CIPHERUTILS_H
#define ORLABRIX_CIPHERUTILS_H

#include <orlabrix/orlabrixtools_export.h>

#include <QByteArray>

#include <string>

namespace orlabrix {

// MD5 digests as 32 lower-case hexadecimal characters; empty means no digest.
class ORLABRIXTOOLS_EXPORT CipherUtils
{
public:
    // The digest of the bytes, also of none.
    static std::wstring GetBytesMd5(const QByteArray& bytes);
    // The digest of the file's contents, read in pieces, so files of any size are
    // digested. The path must lead to a regular file, directly or through links; a
    // folder, a FIFO, a device or a socket gives an empty result at once, without
    // waiting for a writer or reading an endless stream. Also empty for an empty
    // path, a missing file, one that cannot be opened, and one whose reading fails
    // part way. A path beginning with ":" names a Qt resource, as it does for QFile.
    static std::wstring GetFileMd5(const std::wstring& filePath);
    // The digest of the text's UTF-8 bytes; empty for an empty text.
    static std::wstring ToMd5(std::wstring text);
};

} // namespace orlabrix

#endif // ORLABRIX_CIPHERUTILS_H
