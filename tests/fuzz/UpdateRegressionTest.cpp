// Every committed archive, the inputs that the fuzzers once broke among them, through
// UpdateFamilyParameterXml: afterwards the package is as it was, or Python's zipfile
// and Info-ZIP's unzip accept it and it holds every entry it held.
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"
#include "support/ZipListing.h"

#include <orlabrix/KraZipUtils.h>

#include <QCryptographicHash>
#include <QFile>

#include <cctype>
#include <map>
#include <optional>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

struct Case
{
    const char* file;
    bool refused; // the update must fail: the package could not be carried over whole
};

const Case cases[] = {
    // What the update fuzzer found: names that the new package would have spelt
    // otherwise, and a folder entry whose bytes it would have dropped.
    {"fuzz-update-respelled-name.zip", true},
    {"fuzz-update-respelled-zero-byte-name.zip", true},
    {"fuzz-update-folder-with-bytes.zip", true},
    // The fuzzers' seeds.
    {"fuzz-family-utf7-lone-surrogate.zip", false},
    {"python-deflated.zip", false},
    {"python-stored.zip", false},
    {"python-data-descriptor.zip", false},
    {"legacy-name.zip", false},
    {"gbk-name.zip", false},
    {"unmarked-utf8-name.zip", false},
    {"parent-entry.zip", true},
    {"nested-parent-entry.zip", true},
    {"backslash-parent-entry.zip", true},
    {"absolute-entry.zip", true},
    {"drive-letter-entry.zip", true},
    {"symlink-family-parameters.zip", true},
    {"symlink-then-write.zip", true},
    {"truncated.zip", true},
    {"crc-mismatch.zip", true},
    {"corrupt-deflate.zip", true},
    {"deflated-size-off-by-one.zip", true},
    {"duplicate-names.zip", true},
    {"lying-size.zip", true},
    {"encrypted-flag.zip", true},
    {"unknown-method.zip", true},
    {"not-a-zip.zip", true},
    {"empty.zip", true},
};

const QByteArray newDocument = "<?xml version=\"1.0\"?>\n<family><category GUID=\"{new}\"/></family>\n";

// Entry name bytes (hexadecimal) and the MD5 of the content as zipfile reads them,
// "-" for an entry it cannot read; nothing when it cannot open the archive.
std::optional<std::map<QByteArray, QByteArray>> pythonListing(const QString& zipPath)
{
    static const char script[] =
        "import sys, zipfile, hashlib\n"
        "try:\n"
        "    z = zipfile.ZipFile(sys.argv[1])\n"
        "except Exception:\n"
        "    sys.exit(3)\n"
        "for i in z.infolist():\n"
        "    raw = i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')\n"
        "    try:\n"
        "        digest = hashlib.md5(z.read(i)).hexdigest()\n"
        "    except Exception:\n"
        "        digest = '-'\n"
        "    print(raw.hex(), digest)\n";
    QByteArray output;
    const int status =
        runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), zipPath}, &output);
    if (status != 0)
        return std::nullopt;
    std::map<QByteArray, QByteArray> listing;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            listing.emplace(fields.at(0), fields.at(1));
    }
    return listing;
}

class UpdateRegression : public PackageTest, public ::testing::WithParamInterface<Case>
{};

TEST_P(UpdateRegression, KeepsThePackageOrCarriesEveryEntryOver)
{
    ORLABRIX_REQUIRE_PROGRAM("python3");
    const QString folder = sandboxRoot() + QStringLiteral("/packages");
    const QString path = folder + QStringLiteral("/package.zip");
    writeFile(path, readFile(dataFile(GetParam().file)));
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, newDocument);
    const QByteArray before = readFile(path);
    const auto old = pythonListing(path);

    const bool updated = KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document));

    EXPECT_EQ(entryNames(folder), QStringList{QStringLiteral("package.zip")});
    EXPECT_EQ(updated, !GetParam().refused);
    if (!updated) {
        EXPECT_EQ(readFile(path), before);
        return;
    }
    const auto now = pythonListing(path);
    ASSERT_TRUE(now) << "zipfile cannot open the updated package";
    EXPECT_TRUE(unzipAccepts(path));
    ASSERT_TRUE(old);
    const QByteArray familyName = familyParametersEntry.toUtf8().toHex();
    for (const auto& [name, digest] : *old) {
        if (name == familyName)
            continue;
        const auto kept = now->find(name);
        ASSERT_NE(kept, now->end()) << "lost " << QByteArray::fromHex(name).constData();
        if (digest != "-") {
            EXPECT_EQ(kept->second, digest) << QByteArray::fromHex(name).constData();
        }
    }
    const auto replaced = now->find(familyName);
    ASSERT_NE(replaced, now->end());
    EXPECT_EQ(replaced->second, QCryptographicHash::hash(newDocument, QCryptographicHash::Md5).toHex());
}

INSTANTIATE_TEST_SUITE_P(Archives, UpdateRegression, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* c = param.param.file; *c && *c != '.'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
