// GetCategoryGuid on the generated packages in the folder given by
// ORLABRIX_BENCH_PACKAGES (see make_packages.py); one benchmark per package found.
#include <orlabrix/KraZipUtils.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <string>

namespace {

void categoryGuid(benchmark::State& state, const std::wstring& package)
{
    for (auto _ : state) {
        std::wstring guid = orlabrix::KraZipUtils::GetCategoryGuid(package);
        if (guid.empty()) {
            state.SkipWithError("no category GUID read");
            break;
        }
        benchmark::DoNotOptimize(guid);
    }
}

// The same with TZ set to the system's zone for the while, as a client may set it:
// the C library then reads the zone once, not once for every entry's time.
void categoryGuidWithZone(benchmark::State& state, const std::wstring& package)
{
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", ":/etc/localtime");
    categoryGuid(state, package);
    if (wasSet)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("OrlaBrix"));
    QCoreApplication::setApplicationName(QStringLiteral("orlabrix-bench"));
    QCoreApplication app(argc, argv);

    const QString folder = qEnvironmentVariable("ORLABRIX_BENCH_PACKAGES");
    const QStringList names{QStringLiteral("entries-10.zip"), QStringLiteral("entries-1000.zip"),
                            QStringLiteral("entries-10000.zip"), QStringLiteral("size-1MB.zip"),
                            QStringLiteral("size-300MB.zip")};
    int registered = 0;
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        benchmark::RegisterBenchmark(("GetCategoryGuid/" + QFileInfo(name).completeBaseName().toStdString()).c_str(),
                                     categoryGuid, path.toStdWString())
            ->Unit(benchmark::kMicrosecond);
        ++registered;
    }
    const QString many = QDir(folder).filePath(QStringLiteral("entries-10000.zip"));
    if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(many)
        && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        benchmark::RegisterBenchmark("GetCategoryGuid/entries-10000-TZ", categoryGuidWithZone, many.toStdWString())
            ->Unit(benchmark::kMicrosecond);
    if (registered == 0) {
        std::fprintf(stderr, "no packages in ORLABRIX_BENCH_PACKAGES ('%s')\n", qPrintable(folder));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
