#ifndef ORLABRIX_TESTS_ZIPLISTING_H
#define ORLABRIX_TESTS_ZIPLISTING_H

#include <QByteArray>
#include <QString>
#include <QVector>

namespace orlabrix::test {

// One entry of an archive as Python's zipfile reads it.
struct ListedEntry
{
    QByteArray name;       // the name's bytes as stored in the header
    bool utf8Mark = false; // general purpose bit 11
    bool isFolder = false;
    QString modified; // the stored date and time, "2024-01-31 12:00:58"
    int method = 0;   // 0 stored, 8 deflated
    QByteArray md5;   // of the content, hexadecimal; zipfile checks the CRC
    qint64 size = 0;
    qint64 compressedSize = 0;

    bool operator==(const ListedEntry& other) const
    {
        return name == other.name && utf8Mark == other.utf8Mark && isFolder == other.isFolder
               && modified == other.modified && md5 == other.md5 && size == other.size;
    }
};

// Every entry of the archive at zipPath, in the order of its central directory, as
// Python's zipfile reads them; fails the test when zipfile refuses the archive or
// any entry's content.
QVector<ListedEntry> listZip(const QString& zipPath);

// The entry names only, as UTF-8 (or Latin-1 where the bytes are not UTF-8).
QStringList zipNames(const QString& zipPath);

// True when Info-ZIP's unzip tests the archive without a complaint.
bool unzipAccepts(const QString& zipPath);

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_ZIPLISTING_H
