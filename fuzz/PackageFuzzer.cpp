// Feeds arbitrary bytes to the archive reader and the package reading operations as a
// package file. Any crash, hang, sanitizer report, or a file written outside the
// extraction folder is a finding.
#include <orlabrix/KraZipUtils.h>
#include <orlabrix/ZipInput.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_root;

QString rootPath(const char* name)
{
    return g_root->path() + QLatin1Char('/') + QLatin1String(name);
}

// Everything below the root apart from the extraction folder and the package itself.
int entriesOutsideExtraction()
{
    int count = 0;
    QDirIterator it(g_root->path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(rootPath("extract")) && !path.startsWith(rootPath("home"))
            && path != rootPath("package.zip"))
            ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = std::make_unique<QTemporaryDir>();
    // The package operations keep their temporary folders below HOME.
    qputenv("HOME", QFile::encodeName(rootPath("home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(rootPath("home") + QStringLiteral("/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(rootPath("home") + QStringLiteral("/.config")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString package = rootPath("package.zip");
    {
        QFile file(package);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const std::wstring path = package.toStdWString();

    orlabrix::KraZipUtils::GetCategoryGuid(path);
    orlabrix::KraZipUtils::GetFamilyParametersXml(path);
    std::wstring name, version, editor;
    orlabrix::KraZipUtils::GetProjectAppInfo(path, name, version, editor);

    const QString extract = rootPath("extract");
    QDir().mkpath(extract);
    {
        orlabrix::ZipInput archive;
        if (archive.OpenZipFile(path)) {
            archive.TakeAll(extract.toStdWString());
            archive.CloseZipFile();
        }
    }
    QDir(extract).removeRecursively();

    if (entriesOutsideExtraction() != 0)
        std::abort();
    return 0;
}
