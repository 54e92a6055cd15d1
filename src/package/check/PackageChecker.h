#ifndef ORLABRIX_PACKAGE_PACKAGECHECKER_H
#define ORLABRIX_PACKAGE_PACKAGECHECKER_H

#include "package/check/LandingPaths.h"
#include "package/check/WindowsNames.h"

#include "ZipInputLayout.h"

#include <orlabrix/PackageCheck.h>
#include <orlabrix/ZipInput.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orlabrix::detail {

// One run of PackageCheck::Check. Its parts live in files by the kind of finding:
// the layout (CheckLayout.cpp), the names (CheckNames.cpp), the entries' data
// (CheckEntries.cpp) and the two documents (CheckDocuments.cpp); PackageCheck.cpp
// runs them in order.
class PackageChecker
{
public:
    PackageChecker(QString path, PackageCheck::Progress progress);
    PackageCheck::Report run();

private:
    using Kind = PackageCheck::FindingKind;
    using Severity = PackageCheck::Severity;

    // What the check keeps of an entry's EntryInfo: a million of them cost a third of
    // what as many EntryInfo do. The name is kept apart, the stored bytes of a legacy
    // name too.
    struct EntryFacts
    {
        std::uint64_t size = 0;
        std::uint64_t compressedSize = 0;
        std::uint16_t method = 0;     // 16 bits in the zip format
        std::uint16_t encryption = 0; // as libzip numbers them, under 0x10000
        bool legacyName : 1;
        bool isFolder : 1;
        bool isLink : 1;
        bool contained : 1;
        bool sizeKnown : 1;
        bool methodReadable : 1;
    };

    struct DocumentRead
    {
        PackageCheck::Document document;
        std::int64_t entry = -1; // the entry it is read from: the first of its name
        bool found = false;      // the package has an entry of its name
        bool readable = true;    // its entry reads, as the reading operations would take it
        bool scanned = false;    // read whole and scanned: document.state is set
        std::string bytes;       // only until it is scanned

        // The bytes as Qt reads them, without a copy.
        QByteArray view() const { return QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())); }
    };

    // What the names of the entries that land are at odds over.
    struct NameClashes
    {
        Landings landings;
        QHash<std::size_t, std::size_t> sameOnWindows;
        // The names Windows cannot extract, with views into the paths compared.
        QHash<std::size_t, WindowsNameProblem> windowsProblems;
    };

    void add(Kind kind, Severity severity, const QString& entry, const QString& message)
    {
        m_report.findings.push_back({kind, severity, entry.toStdWString(), message.toStdWString()});
    }
    void add(Kind kind, Severity severity, QStringView entry, const QString& message)
    {
        add(kind, severity, entry.toString(), message);
    }
    QString nameOf(std::uint64_t index);

    // CheckLayout.cpp
    bool checkLayout(bool laid, const ArchiveLayout& layout);
    void checkCentralDirectoryGap(std::uint64_t reached, std::int64_t reachedBy, bool allPlaced);

    // CheckNames.cpp
    void markNames(LandingPaths& paths, std::vector<bool>& folders);
    static NameClashes clashesOf(const LandingPaths& paths, const std::vector<bool>& folders);
    // The two halves of clashesOf, which share nothing, so that two threads can take
    // them; leaveOutTold joins them.
    static void windowsClashesOf(const LandingPaths& paths, NameClashes& clashes);
    static void leaveOutTold(NameClashes& clashes);
    void tellNames(const LandingPaths& paths, const NameClashes& clashes);

    // CheckEntries.cpp
    void readInfos();
    bool readEntries(const std::function<void()>& beforeFindings);
    bool readCounted(std::uint64_t index) const;
    bool onlyVerified(std::uint64_t index) const;
    bool readEntry(std::uint64_t index, const std::uint8_t* verified);

    // CheckDocuments.cpp
    DocumentRead* documentOf(std::uint64_t index);
    bool scanDocument(DocumentRead& read, std::uint64_t done);
    bool tell(std::uint64_t done, std::uint64_t total);
    bool stopAsked(std::uint64_t done);
    void checkDocuments();

    QString m_path;
    PackageCheck::Progress m_progress;
    ZipInput m_archive;
    PackageCheck::Report m_report;
    std::vector<EntryFacts> m_infos;
    NameTable m_names;                               // a million names cost their characters, not a string each
    QHash<std::uint64_t, std::string> m_legacyNames; // entry -> its name's stored bytes
    // Of an entry whose data overlap another's: that one.
    QHash<std::uint64_t, std::int64_t> m_overlaps;    // rare, so not a table of every entry
    QHash<std::int64_t, std::uint64_t> m_overlapping; // entry -> how many overlap it
    QSet<std::int64_t> m_overlapTold;
    QSet<std::uint64_t> m_pastEnd; // entries whose data would run past the file's end
    bool m_otherDirectory = false; // libzip reads another directory than the last end record's
    std::vector<bool> m_unsafe;
    std::uint64_t m_done = 0;
    DocumentRead m_familyParameters;
    DocumentRead m_editorVersion;
};

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_PACKAGECHECKER_H
