#include "FuzzSupport.h"

#include <orlabrix/ZipOutput.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace orlabrix::fuzz {

namespace {
std::unique_ptr<QTemporaryDir> g_root;

void setVariable(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}
} // namespace

void initialize()
{
    g_root = std::make_unique<QTemporaryDir>();
    if (!g_root->isValid())
        broken("the fuzzer's own folder can be made");
    const QString root = QDir(g_root->path()).canonicalPath();
    QDir().mkpath(root + QStringLiteral("/home"));
    QDir().mkpath(root + QStringLiteral("/inputs"));
    setVariable("HOME", home());
    setVariable("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
    setVariable("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
    setVariable("XDG_CACHE_HOME", home() + QStringLiteral("/.cache"));
}

QString home()
{
    return QDir(g_root->path()).canonicalPath() + QStringLiteral("/home");
}

InputFolder::InputFolder()
    : m_path(QDir(g_root->path()).canonicalPath() + QStringLiteral("/inputs/")
             + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (!QDir().mkpath(m_path))
        broken("a folder for the input can be made");
}

InputFolder::~InputFolder()
{
    QDir(m_path).removeRecursively();
}

void broken(const char* promise)
{
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::fflush(stderr);
    std::abort();
}

QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        broken("the fuzzer can write its input to a file");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        broken("the fuzzer can read a file back");
    return file.readAll();
}

QStringList entriesBelow(const QString& folder)
{
    QStringList entries;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << base.relativeFilePath(it.next());
    entries.sort();
    return entries;
}

bool noTemporaryFolderLeft()
{
    QDirIterator it(home(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isDir() || it.fileName().startsWith(QLatin1Char('{')))
            return false;
    }
    return true;
}

void writePackage(const QString& path, const QString& name, const QByteArray& content)
{
    const QString source = path + QStringLiteral(".content");
    writeFile(source, content);
    ZipOutput archive;
    if (!archive.OpenZipFile(path.toStdWString(), ZipOutput::EnZipCreate)
        || !archive.PutFileEntry(source.toStdWString(), name.toStdWString()))
        broken("the fuzzer can pack a document");
    archive.CloseZipFile();
    if (!archive.IsComplete())
        broken("the fuzzer can pack a document");
    QFile::remove(source);
}

} // namespace orlabrix::fuzz
