#include <orlabrix/CipherUtils.h>

#include "files/RegularFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>

namespace orlabrix {

namespace {

// Big enough that the digest, not the read calls, sets the pace; small enough that
// memory stays flat whatever the file's size.
constexpr qint64 fileChunkSize = qint64(1) << 20;

std::wstring digestText(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex()).toStdWString();
}

} // namespace

std::wstring CipherUtils::GetBytesMd5(const QByteArray& bytes)
{
    return digestText(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

// Read in pieces: a QByteArray cannot hold 2 GiB, so reading the whole file at once
// would give no digest, or a wrong one, for large files.
std::wstring CipherUtils::GetFileMd5(const std::wstring& filePath)
{
    if (filePath.empty())
        return {};
    QFile file(QString::fromStdWString(filePath));
    if (!file.exists())
        return {};
    if (!detail::openRegularFile(file))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray chunk(static_cast<int>(fileChunkSize), Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), fileChunkSize);
        // A digest of part of the file would pass for the file's own.
        if (got < 0)
            return {};
        if (got == 0)
            break;
        hash.addData(QByteArray::fromRawData(chunk.constData(), static_cast<int>(got)));
    }
    file.close();
    return digestText(hash.result());
}

std::wstring CipherUtils::ToMd5(std::wstring text)
{
    if (text.empty())
        return {};
    return GetBytesMd5(QString::fromStdWString(text).toUtf8());
}

} // namespace orlabrix
