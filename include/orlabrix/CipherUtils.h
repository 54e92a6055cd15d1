#ifndef ORLABRIX_CIPHERUTILS_H
#define ORLABRIX_CIPHERUTILS_H

#include <orlabrix/orlabrixtools_export.h>

#include <QByteArray>

#include <string>

namespace orlabrix {

/// \brief MD5 digests, each as 32 lower-case hexadecimal characters in a std::wstring;
/// empty means no digest. Nothing is written anywhere.
class ORLABRIXTOOLS_EXPORT CipherUtils
{
public:
    /// \brief The digest of bytes.
    /// \return The digest, also of no bytes (d41d8cd98f00b204e9800998ecf8427e).
    /// \onfailure None: every byte array has a digest.
    static std::wstring GetBytesMd5(const QByteArray& bytes);
    /// \brief The digest of the contents of the file at filePath.
    ///
    /// The file is read in pieces, so files of any size are digested in little
    /// memory. A path beginning with ":" names a Qt resource, as it does for QFile.
    /// \return The digest of the file's bytes.
    /// \ondisk Only reads the file.
    /// \onfailure Empty: for an empty path, a missing file, one that cannot be
    ///         opened, and one whose reading fails part way. The path must lead to a
    ///         regular file, directly or through links; a folder, a FIFO, a device or
    ///         a socket gives empty at once, without waiting for a writer or reading an
    ///         endless stream.
    static std::wstring GetFileMd5(const std::wstring& filePath);
    /// \brief The digest of text's UTF-8 bytes.
    /// \return The digest; empty for an empty text (unlike GetBytesMd5 of no bytes).
    /// \onfailure None but the empty text.
    static std::wstring ToMd5(std::wstring text);
};

} // namespace orlabrix

#endif // ORLABRIX_CIPHERUTILS_H
