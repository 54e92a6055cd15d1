// Updates of packages past the limits of the plain zip format (ZIP64).
#include "package/PackageTest.h"
#include "support/ZipListing.h"

#include <orlabrix/KraZipUtils.h>

using namespace orlabrix;
using namespace orlabrix::test;

TEST_F(PackageTest, UpdateOfAPackageWithMoreThan65535Entries)
{
    // The plain format counts entries in 16 bits, at most 65535, so 70000 needs the ZIP64 records
    // both when the package is read and when it is rewritten.
    const int count = 70000;
    const QString path = sandboxRoot() + QStringLiteral("/packages/many.zip");
    writeFile(path + QStringLiteral(".placeholder"));
    // The count arrives as sys.argv[2]. The old document is written last, after all the numbered
    // entries.
    static const char lines[] =
        "    z.compression = zipfile.ZIP_DEFLATED\n"
        "    for i in range(int(sys.argv[2])):\n"
        "        z.writestr(zipfile.ZipInfo('Many/%03d/%05d.txt' % (i // 1000, i), (2024, 1, 1, 0, 0, 0)), b'%d' % i)\n"
        "    z.writestr('CustomData/FamilyParameters.xml', b'<old/>')\n";
    QByteArray errors;
    ASSERT_EQ(zipWithPython(path, QString::fromLatin1(lines), "w", {QString::number(count)}, &errors), 0)
        << errors.constData();
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, "<new/>");

    ASSERT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document)));

    const QVector<ListedEntry> listed = listZip(path);
    // Still the numbered entries plus one document: the new document replaces the old one and is
    // now listed first, though the old one stood last.
    ASSERT_EQ(listed.size(), count + 1);
    EXPECT_EQ(listed.at(0).name, QByteArray("CustomData/FamilyParameters.xml"));
    EXPECT_EQ(listed.at(count).name, QByteArray("Many/069/69999.txt"));
    EXPECT_EQ(listed.at(count).modified, QStringLiteral("2024-01-01 00:00:00"));
    // The entry's content is its own number, and "69999" is five bytes.
    EXPECT_EQ(listed.at(count).size, 5);
    EXPECT_TRUE(unzipAccepts(path));
    EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(path)), "<new/>");
    EXPECT_EQ(bracedUuidNames(sandboxRoot() + QStringLiteral("/packages")), QStringList());
}
