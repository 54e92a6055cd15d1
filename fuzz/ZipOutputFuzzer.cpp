// Builds a tree of folders and files from the input, packs it with ZipOutput and
// reads it back with ZipInput. Besides crashes and sanitizer reports, a finding is:
// a tree that cannot be packed or extracted, or one that comes back with any name,
// folder or byte otherwise than it went in.
#include "FuzzSupport.h"

#include <orlabrix/ZipInput.h>
#include <orlabrix/ZipOutput.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstddef>
#include <cstdint>

using namespace orlabrix;

namespace {

// The pieces names are made of: ASCII, Latin, CJK, a character beyond U+FFFF,
// a leading dot for hidden entries.
const std::array<QString, 12> pieces = {QStringLiteral("a"),
                                        QStringLiteral("B"),
                                        QStringLiteral("."),
                                        QStringLiteral(" "),
                                        QStringLiteral("-_~"),
                                        QStringLiteral("%+#"),
                                        QStringLiteral("\u00e4\u00df"),
                                        QStringLiteral("\u90e8\u54c1"),
                                        QStringLiteral("\U0001F600"),
                                        QStringLiteral("x9"),
                                        QStringLiteral("!'()"),
                                        QStringLiteral("&$=")};

// A forward-only cursor over the fuzzer's bytes, which it neither copies nor owns, so the buffer
// must outlive it. Reading past the end is allowed: next() then gives 0 and take() gives what is
// left, so short inputs still build a tree.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    std::uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    QByteArray take(std::size_t length)
    {
        // Clamped to the bytes left, so m_at never passes m_size: asking for 10 with 4 left takes
        // 4. The subtraction is unsigned and must not go below zero.
        length = std::min(length, m_size - std::min(m_at, m_size));
        const QByteArray bytes(reinterpret_cast<const char*>(m_data + m_at), static_cast<int>(length));
        m_at += length;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Uses one byte per piece, modulo the 12 pieces: byte 14 picks index 2, a dot. An exhausted input
// picks index 0, so any count of at least 1 gives a name that isn't empty.
QString nameFrom(Input& input, int count)
{
    QString name;
    for (int i = 0; i < count; ++i)
        name += pieces[input.next() % pieces.size()];
    // These two would name the folder itself or its parent instead of a new entry.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name += QLatin1Char('n');
    return name;
}

// Up to 64 items, 8 folders deep. Operations: a file, a folder to go into, a step
// back up, an empty folder.
void buildTree(Input& input, const QString& root)
{
    QString current = root;
    int depth = 0;
    for (int items = 0; items < 64 && !input.atEnd(); ++items) {
        const std::uint8_t operation = input.next();
        // The low two bits of the byte choose the operation and the bits above them the name's
        // length, 1 to 6 pieces: 13 is operation 1 with 1 + 3 % 6 = 4 pieces. The name's bytes are
        // consumed even for a step up.
        const QString path = current + QLatin1Char('/') + nameFrom(input, 1 + (operation >> 2) % 6);
        // A name already taken is skipped, since mkdir would fail on it and be reported as a
        // finding, and a file would be overwritten.
        if (QFileInfo::exists(path) || (operation & 3) == 2) {
            // The depth test keeps current from climbing above root.
            if ((operation & 3) == 2 && depth > 0) {
                current = QFileInfo(current).path();
                --depth;
            }
            continue;
        }
        switch (operation & 3) {
        case 0: {
            // The top three bits scale the length byte by 1 to 8, so a file holds at most 255 * 8
            // = 2040 bytes, fewer when the input runs out.
            const std::size_t length = input.next() * std::size_t{(operation >> 5) + 1u};
            fuzz::writeFile(path, input.take(length));
            break;
        }
        case 1:
            if (depth == 8)
                break;
            if (!QDir().mkdir(path))
                fuzz::broken("the fuzzer can make a folder");
            current = path;
            ++depth;
            break;
        default:
            if (!QDir().mkdir(path))
                fuzz::broken("the fuzzer can make a folder");
            break;
        }
    }
}

} // namespace

ORLABRIX_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::InputFolder folder;
    Input input(data, size);
    // The argument is evaluated before the call, so the first byte sets the piece count (1 to 3)
    // and the next ones pick the pieces.
    const QString rootName = nameFrom(input, 1 + input.next() % 3);
    // The named root sits inside "tree" so that listings of "tree" and of the extraction folder
    // both start with rootName and compare directly.
    const QString tree = folder.file(QStringLiteral("tree/")) + rootName;
    QDir().mkpath(tree);
    buildTree(input, tree);

    const QString archivePath = folder.file(QStringLiteral("archive.zip"));
    {
        ZipOutput archive;
        fuzz::require(archive.OpenZipFile(archivePath.toStdWString(), ZipOutput::EnZipCreate), "a new archive opens");
        fuzz::require(archive.PutDirEntry(tree.toStdWString(), rootName.toStdWString()), "the tree is put");
        archive.CloseZipFile();
        fuzz::require(archive.IsComplete(), "the archive is written");
    }
    const QString extracted = folder.file(QStringLiteral("extracted"));
    QDir().mkpath(extracted);
    {
        ZipInput archive;
        fuzz::require(archive.OpenZipFile(archivePath.toStdWString()), "the written archive opens");
        fuzz::require(archive.TakeAll(extracted.toStdWString()), "the written archive extracts");
        archive.CloseZipFile();
    }
    const QStringList before = fuzz::entriesBelow(folder.file(QStringLiteral("tree")));
    const QStringList after = fuzz::entriesBelow(extracted);
    // List equality covers order and count too, and it ensures that each copy looked up below
    // exists.
    fuzz::require(before == after, "every name comes back");
    for (const QString& entry : before) {
        const QFileInfo original(folder.file(QStringLiteral("tree/")) + entry);
        const QFileInfo copy(extracted + QLatin1Char('/') + entry);
        fuzz::require(original.isDir() == copy.isDir(), "folders stay folders");
        if (!original.isDir())
            fuzz::require(fuzz::readFile(original.filePath()) == fuzz::readFile(copy.filePath()),
                          "every byte comes back");
    }
    return 0;
}
