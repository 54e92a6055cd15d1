// Feeds arbitrary bytes, as the family parameters document of a package, to
// GetCategoryGuid and GetFamilyParametersXml. Besides crashes, hangs and sanitizer
// reports, a finding is: a document given back other than as stored (without
// carriage returns), a GUID other than the whole-document reader finds in a
// document within the scan's bounds, or a temporary folder left behind.
#include "DocumentReference.h"
#include "FuzzSupport.h"

#include <orlabrix/KraZipUtils.h>

#include <cstddef>
#include <cstdint>

using namespace orlabrix;

ORLABRIX_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::runInput(data, size, [](const fuzz::InputFolder& folder, const QByteArray& document) {
        const QString package = folder.file(QStringLiteral("package.zip"));
        fuzz::writePackage(package, QStringLiteral("CustomData/FamilyParameters.xml"), document);

        const std::string xml = KraZipUtils::GetFamilyParametersXml(package.toStdWString());
        if (!document.contains('\r'))
            fuzz::require(QByteArray::fromStdString(xml) == document, "the document comes back as stored");

        const QString guid = QString::fromStdWString(KraZipUtils::GetCategoryGuid(package.toStdWString()));
        if (fuzz::withinScanBounds(document))
            fuzz::require(guid == fuzz::referenceCategoryGuid(document), "the GUID is the reader's");
    });
}
