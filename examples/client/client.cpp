// A client of OrlaBrixTools: prints the version of the headers it was built with,
// then the category GUID of each component package named on its command line, once
// the package is found sound.
//   client [PACKAGE...]
// It includes every public header, so a build of it proves that each one compiles in
// a client of the installed tree.
#include <orlabrix/CipherUtils.h>
#include <orlabrix/HardwareUtils.h>
#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PackageCheck.h>
#include <orlabrix/PathUtils.h>
#include <orlabrix/UrlEncoder.h>
#include <orlabrix/version.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <string>

#if ORLABRIX_VERSION < ORLABRIX_VERSION_CHECK(1, 0, 0)
#  error "this client needs OrlaBrixTools 1.0 or later"
#endif

int main(int argc, char** argv)
{
    // The package operations work in a folder under the application's data folder,
    // which Qt names after the application.
    QCoreApplication application(argc, argv);
    std::printf("OrlaBrixTools %s\n", ORLABRIX_VERSION_STRING);

    int status = 0;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const orlabrix::PackageCheck::Report report = orlabrix::PackageCheck::Check(arguments.at(i).toStdWString());
        if (report.verdict != orlabrix::PackageCheck::Verdict::Sound) {
            for (const orlabrix::PackageCheck::Finding& finding : report.findings) {
                if (finding.severity == orlabrix::PackageCheck::Severity::Problem)
                    std::fprintf(stderr, "client: %s: %s %s\n", qPrintable(arguments.at(i)),
                                 qPrintable(QString::fromStdWString(finding.entry)),
                                 qPrintable(QString::fromStdWString(finding.message)));
            }
            status = 1;
            continue;
        }
        const std::wstring guid = orlabrix::KraZipUtils::GetCategoryGuid(arguments.at(i).toStdWString());
        if (guid.empty()) {
            std::fprintf(stderr, "client: no category in %s\n", qPrintable(arguments.at(i)));
            status = 1;
            continue;
        }
        std::printf("%s %s\n", qPrintable(arguments.at(i)), qPrintable(QString::fromStdWString(guid)));
    }
    return status;
}
