// Feeds arbitrary bytes to the archive reader and the package reading operations as a
// package file. Any crash, hang, sanitizer report, a file written outside the
// extraction folder or a temporary folder left behind is a finding.
#include "FuzzSupport.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/ZipInput.h>

#include <QDir>

#include <cstddef>
#include <cstdint>

using namespace orlabrix;

ORLABRIX_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::runInput(data, size, [](const fuzz::InputFolder& folder, const QByteArray& bytes) {
        const QString package = folder.file(QStringLiteral("package.zip"));
        fuzz::writeFile(package, bytes);
        const std::wstring path = package.toStdWString();

        KraZipUtils::GetCategoryGuid(path);
        KraZipUtils::GetFamilyParametersXml(path);
        std::wstring name, version, editor;
        KraZipUtils::GetProjectAppInfo(path, name, version, editor);

        const QString extract = folder.file(QStringLiteral("extract"));
        QDir().mkpath(extract);
        {
            ZipInput archive;
            if (archive.OpenZipFile(path)) {
                archive.TakeAll(extract.toStdWString());
                archive.CloseZipFile();
            }
        }
        for (const QString& entry : fuzz::entriesBelow(folder.path()))
            fuzz::require(entry == QLatin1String("package.zip") || entry == QLatin1String("extract")
                              || entry.startsWith(QLatin1String("extract/")),
                          "nothing is written outside the extraction folder");
    });
}
