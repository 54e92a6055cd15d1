// Feeds arbitrary bytes to PackageCheck as a package file. Beside the sanitizers: the
// check writes nothing, its verdict follows from its findings, and the category GUID
// it reads from memory is the one GetCategoryGuid extracts.
#include "FuzzSupport.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PackageCheck.h>

#include <algorithm>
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

        const PackageCheck::Report report = PackageCheck::Check(path);
        const bool problem = std::any_of(report.findings.begin(), report.findings.end(), [](const auto& finding) {
            return finding.severity == PackageCheck::Severity::Problem;
        });
        fuzz::require(report.verdict == (problem ? PackageCheck::Verdict::Problems : PackageCheck::Verdict::Sound),
                      "the verdict is Sound exactly when no finding is a problem");
        fuzz::require(report.categoryGuid.empty() || KraZipUtils::GetCategoryGuid(path) == report.categoryGuid,
                      "a GUID the check reads is the one GetCategoryGuid gives");
        for (const QString& entry : fuzz::entriesBelow(folder.path()))
            fuzz::require(entry == QLatin1String("package.zip"), "the check writes nothing");
    });
}
