/*
 * Reads family parameters documents back through KraZipUtils::GetFamilyParametersXml and compares
 * them byte for byte, so any change beyond the removal of carriage returns shows. One test packs
 * its own documents, the other reads fixture packages.
 */
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"

#include <orlabrix/KraZipUtils.h>

using namespace orlabrix;
using namespace orlabrix::test;

TEST_F(PackageTest, FamilyParametersXmlIsTheDocumentWithoutCarriageReturns)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    struct Case
    {
        const char* label;
        QByteArray stored;
        QByteArray returned;
    };
    // Documents with zero bytes need the explicit length, since QByteArray would otherwise end at
    // the first zero. In the UTF-16 case the 9 bytes lose one whole two-byte carriage return (0D
    // 00), which leaves 7; the final 0D is only half a character and stays. The Latin-1 byte E9
    // comes back as it is, not converted to UTF-8, and a byte-order mark is kept.
    const Case cases[] = {
        {"LF line ends", "<?xml version=\"1.0\"?>\n<f>\n  <category GUID=\"g\"/>\n</f>\n",
         "<?xml version=\"1.0\"?>\n<f>\n  <category GUID=\"g\"/>\n</f>\n"},
        {"CR LF line ends", "<f>\r\n<a/>\r\n</f>\r\n", "<f>\n<a/>\n</f>\n"},
        {"lone carriage return", "<f>a\rb</f>", "<f>ab</f>"},
        {"byte-order mark", "\xef\xbb\xbf<f/>", "\xef\xbb\xbf<f/>"},
        {"UTF-8 text",
         "<f name=\"Gr\xc3\xb6\xc3\x9f"
         "e\"/>",
         "<f name=\"Gr\xc3\xb6\xc3\x9f"
         "e\"/>"},
        {"Latin-1 text kept as bytes", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><f>\xe9</f>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><f>\xe9</f>"},
        {"zero bytes", QByteArray("<f>\0\0</f>", 9), QByteArray("<f>\0\0</f>", 9)},
        {"UTF-16 cut in a character", QByteArray("\xff\xfe<\0\r\0\n\0\r", 9), QByteArray("\xff\xfe<\0\n\0\r", 7)},
        {"not XML at all", "just text", "just text"},
        {"empty document", "", ""},
    };
    for (const Case& c : cases) {
        const QString path = packageWith(familyParametersEntry, c.stored);
        const QByteArray before = readFile(path);
        EXPECT_EQ(QByteArray::fromStdString(KraZipUtils::GetFamilyParametersXml(wide(path))), c.returned) << c.label;
        // Reading must leave the package file itself unchanged.
        EXPECT_EQ(readFile(path), before) << c.label;
        expectNoTemporaryFolder();
    }
}

TEST_F(PackageTest, FamilyParametersXmlReadsTheCommittedFixtures)
{
    const QByteArray document(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<family><category GUID=\"{5a1d3c2e-0000-4000-8000-00000000a001}\"/></family>\n");
    // Every package must yield this same document; the name in the message tells which one did
    // not.
    for (const char* name :
         {"python-deflated.zip", "python-stored.zip", "python-data-descriptor.zip", "legacy-name.zip"})
        EXPECT_EQ(QByteArray::fromStdString(KraZipUtils::GetFamilyParametersXml(wide(dataFile(name)))), document)
            << name;
}
