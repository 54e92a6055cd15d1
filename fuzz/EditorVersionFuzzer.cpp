// Feeds arbitrary bytes, as the editor version document of a package, to
// GetProjectAppInfo. Besides crashes, hangs and sanitizer reports, a finding is: an
// answer other than the whole-document reader gives for a document within the
// scan's bounds, or a temporary folder left behind.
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
        fuzz::writePackage(package, QStringLiteral("CustomData/component_editor_version.xml"), document);

        std::wstring name, version, editor;
        KraZipUtils::GetProjectAppInfo(package.toStdWString(), name, version, editor);
        if (fuzz::withinScanBounds(document)) {
            const std::array<QString, 3> expected = fuzz::referenceAppInfo(document);
            fuzz::require(QString::fromStdWString(name) == expected[0], "ProjectAppName is the reader's");
            fuzz::require(QString::fromStdWString(version) == expected[1], "ProjectAppVersion is the reader's");
            fuzz::require(QString::fromStdWString(editor) == expected[2], "ComponentEditorVersion is the reader's");
        }
    });
}
