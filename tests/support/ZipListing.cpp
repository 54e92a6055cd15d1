#include "support/ZipListing.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

namespace orlabrix::test {

QVector<ListedEntry> listZip(const QString& zipPath)
{
    static const char script[] =
        "import sys, zipfile, hashlib\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    for i in z.infolist():\n"
        "        raw = i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
        "        h = hashlib.md5()\n"
        "        with z.open(i) as f:\n"
        "            for chunk in iter(lambda: f.read(1 << 20), b''):\n"
        "                h.update(chunk)\n"
        "        print(raw.hex(), i.flag_bits & 0x800 and 1, int(i.is_dir()),\n"
        "              '%04d-%02d-%02d_%02d:%02d:%02d' % i.date_time, i.compress_type, h.hexdigest(), i.file_size,\n"
        "              i.compress_size)\n";
    QByteArray output;
    QByteArray errors;
    QVector<ListedEntry> entries;
    const int status = runProgram(QStringLiteral("python3"),
                                  {QStringLiteral("-c"), QString::fromLatin1(script), zipPath}, &output, &errors);
    EXPECT_EQ(status, 0) << "zipfile refuses " << qPrintable(zipPath) << ": " << errors.constData();
    if (status != 0)
        return entries;
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 8)
            continue;
        ListedEntry entry;
        entry.name = QByteArray::fromHex(fields.at(0));
        entry.utf8Mark = fields.at(1) != "0";
        entry.isFolder = fields.at(2) == "1";
        entry.modified = QString::fromLatin1(fields.at(3)).replace(QLatin1Char('_'), QLatin1Char(' '));
        entry.method = fields.at(4).toInt();
        entry.md5 = fields.at(5);
        entry.size = fields.at(6).toLongLong();
        entry.compressedSize = fields.at(7).toLongLong();
        entries << entry;
    }
    return entries;
}

QStringList zipNames(const QString& zipPath)
{
    QStringList names;
    for (const ListedEntry& entry : listZip(zipPath)) {
        const QString name = QString::fromUtf8(entry.name);
        names << (name.toUtf8() == entry.name ? name : QString::fromLatin1(entry.name));
    }
    return names;
}

bool unzipAccepts(const QString& zipPath)
{
    QByteArray output;
    QByteArray errors;
    const int status = runProgram(QStringLiteral("unzip"), {QStringLiteral("-tqq"), zipPath}, &output, &errors);
    EXPECT_EQ(status, 0) << output.constData() << errors.constData();
    return status == 0;
}

} // namespace orlabrix::test
