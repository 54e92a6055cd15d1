// Feeds arbitrary bytes, as a package, to UpdateFamilyParameterXml in a folder of
// its own. Besides crashes, hangs and sanitizer reports, a finding is: a failed
// update that changed a byte of the package; a successful one after which the
// package cannot be read, lacks an entry (name bytes and content) that it held, or
// does not hold the new document, or an entry of which does not read whole;
// anything left beside the package.
#include "FuzzSupport.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/ZipInput.h>

#include <QDir>

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

using namespace orlabrix;

namespace {

const QByteArray familyParametersName = QByteArrayLiteral("CustomData/FamilyParameters.xml");
const QByteArray newDocument =
    QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<family><category GUID=\"{fuzzed}\"/></family>\n");

// Each entry's name bytes and content as libzip reads them; no content where the
// entry cannot be read. Nothing when libzip cannot open the archive.
using Listing = std::map<QByteArray, std::optional<QByteArray>>;

std::optional<Listing> listArchive(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return std::nullopt;
    Listing listing;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        zip_stat_t stat;
        if (!name || zip_stat_index(archive, index, 0, &stat) != 0)
            continue;
        std::optional<QByteArray> content;
        // Small entries only: the fuzzer's packages are small, a lying header is not.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size < 16 * 1024 * 1024) {
            if (zip_file_t* file = zip_fopen_index(archive, index, 0)) {
                QByteArray bytes(static_cast<int>(stat.size), '\0');
                if (zip_fread(file, bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size)) {
                    char extra;
                    if (zip_fread(file, &extra, 1) == 0)
                        content = bytes;
                }
                zip_fclose(file);
            }
        }
        listing.emplace(QByteArray(name), content);
    }
    zip_discard(archive);
    return listing;
}

} // namespace

ORLABRIX_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::runInput(data, size, [](const fuzz::InputFolder& folder, const QByteArray& old) {
        QDir().mkpath(folder.file(QStringLiteral("package")));
        QDir().mkpath(folder.file(QStringLiteral("new")));
        const QString package = folder.file(QStringLiteral("package/package.zip"));
        const QString document = folder.file(QStringLiteral("new/FamilyParameters.xml"));
        fuzz::writeFile(package, old);
        fuzz::writeFile(document, newDocument);
        const std::optional<Listing> before = listArchive(package);

        const bool updated = KraZipUtils::UpdateFamilyParameterXml(package.toStdWString(), document.toStdWString());
        fuzz::require(fuzz::entriesBelow(folder.file(QStringLiteral("package")))
                          == QStringList{QStringLiteral("package.zip")},
                      "nothing is left beside the package");
        if (!updated) {
            fuzz::require(fuzz::readFile(package) == old, "a failed update leaves the package as it was");
        } else {
            fuzz::require(before.has_value(), "only a zip archive is updated");
            const std::optional<Listing> after = listArchive(package);
            fuzz::require(after.has_value(), "libzip opens the updated package");
            for (const auto& [name, content] : *before) {
                const auto kept = after->find(name);
                fuzz::require(kept != after->end(), "every entry's name is kept");
                if (name != familyParametersName && content)
                    fuzz::require(kept->second == content, "every entry's content is kept");
            }
            const auto replaced = after->find(familyParametersName);
            fuzz::require(replaced != after->end() && replaced->second == newDocument,
                          "the package holds the new document");
            fuzz::require(QByteArray::fromStdString(KraZipUtils::GetFamilyParametersXml(package.toStdWString()))
                              == newDocument,
                          "our reader gives the new document");
            // Names that no folder can hold are carried as they are, so the check is
            // that every entry reads whole, not that the package can be unpacked.
            ZipInput reader;
            std::uint64_t failed = 0;
            fuzz::require(reader.OpenZipFile(package.toStdWString())
                              && reader.VerifyAllEntries(failed) == ZipInput::EnEntrySound,
                          "our reader reads every entry of the updated package whole");
        }
    });
}
