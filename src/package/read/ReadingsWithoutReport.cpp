// The reading operations without a report: each gives its result alone.
#include <orlabrix/KraZipUtils.h>

#include <utility>

namespace orlabrix {

std::wstring KraZipUtils::GetCategoryGuid(std::wstring packagePath)
{
    ReadReport report;
    // The path came by value, so it is handed on without another copy. The report ends with this
    // call, which leaves an empty result as the only sign of failure.
    return GetCategoryGuid(std::move(packagePath), report);
}

std::string KraZipUtils::GetFamilyParametersXml(std::wstring packagePath)
{
    ReadReport report;
    return GetFamilyParametersXml(std::move(packagePath), report);
}

void KraZipUtils::GetProjectAppInfo(const std::wstring& packagePath, std::wstring& projectAppName,
                                    std::wstring& projectAppVersion, std::wstring& componentEditorVersion)
{
    // Three empty strings are all the caller sees of a failure.
    ReadReport report;
    GetProjectAppInfo(packagePath, projectAppName, projectAppVersion, componentEditorVersion, report);
}

} // namespace orlabrix
