// One call of a package operation in a process of its own, for tests that set limits
// on it or preload a fault library into it:
//   package_call_child category|family-xml|app-info PACKAGE
//   package_call_child update PACKAGE DOCUMENT
//   package_call_child update-report PACKAGE DOCUMENT [--break-links] [--wait MILLISECONDS]
// Prints what the call gave (the GUID, the document's bytes, the three texts one a
// line; for update-report the failure's code, a tab and its subject, and a tab and its detail where
// there is one) and exits 0, or 1 when it gave the failure result (empty, or false), 2 on a
// usage error. The application's names are the test programs', so the call works in
// their application local data folder.
#include <orlabrix/KraZipUtils.h>

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <string>

using namespace orlabrix;

namespace {

int print(const std::string& bytes)
{
    if (bytes.empty())
        return 1;
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("OrlaBrix"));
    QCoreApplication::setApplicationName(QStringLiteral("orlabrix-tests"));
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    const QString& operation = arguments.at(1);
    const std::wstring package = arguments.at(2).toStdWString();
    if (operation == QLatin1String("category"))
        return print(utf8(KraZipUtils::GetCategoryGuid(package)));
    if (operation == QLatin1String("family-xml"))
        return print(KraZipUtils::GetFamilyParametersXml(package));
    if (operation == QLatin1String("app-info")) {
        std::wstring name;
        std::wstring version;
        std::wstring editor;
        KraZipUtils::GetProjectAppInfo(package, name, version, editor);
        if (name.empty() && version.empty() && editor.empty())
            return 1;
        return print(utf8(name) + '\n' + utf8(version) + '\n' + utf8(editor) + '\n');
    }
    if (operation == QLatin1String("update") && arguments.size() == 4)
        return KraZipUtils::UpdateFamilyParameterXml(package, arguments.at(3).toStdWString()) ? 0 : 1;
    if (operation == QLatin1String("update-report") && arguments.size() >= 4) {
        KraZipUtils::UpdateOptions options;
        for (int i = 4; i < arguments.size(); ++i) {
            if (arguments.at(i) == QLatin1String("--break-links"))
                options.breakHardLinks = true;
            else if (arguments.at(i) == QLatin1String("--wait") && i + 1 < arguments.size())
                options.lockWaitMilliseconds = arguments.at(++i).toLongLong();
            else
                return 2;
        }
        KraZipUtils::UpdateReport report;
        const bool updated =
            KraZipUtils::UpdateFamilyParameterXml(package, arguments.at(3).toStdWString(), options, report);
        std::string line = std::string(KraZipUtils::UpdateFailureCode(report.failure)) + '\t' + utf8(report.subject);
        if (!report.detail.empty())
            line += '\t' + utf8(report.detail);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        return std::fflush(stdout) == 0 && updated ? 0 : 1;
    }
    return 2;
}
