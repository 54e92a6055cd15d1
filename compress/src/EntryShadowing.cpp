#include "EntryShadowing.h"

#include "EntryExtraction.h"
#include "EntryName.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <utility>

namespace orlabrix::detail {

namespace {

// A new archive names an entry by its path on disk, which must be its stored name,
// and holds no bytes in a folder entry: such entries would come back otherwise.
bool givenBackAsStored(const QString& path, const QString& name, const TakenEntry& entry)
{
    return path == name && !(name.endsWith(QLatin1Char('/')) && entry.size > 0);
}

} // namespace

// The paths are compared by their hashes, sorted with the entries' indices, and spelt
// out again only where hashes meet, so that no set of a million paths is held.
bool markShadowed(zip_t* archive, std::vector<TakenEntry>& entries)
{
    bool shadowed = false;
    std::vector<std::pair<std::size_t, zip_uint64_t>> byPath;
    byPath.reserve(entries.size());
    for (zip_uint64_t index = 0; index < entries.size(); ++index) {
        const QString name = entryName(archive, index);
        const QString path = landingPath(name);
        shadowed = shadowed || !givenBackAsStored(path, name, entries[index]);
        byPath.emplace_back(qHash(path), index);
    }
    std::sort(byPath.begin(), byPath.end());
    for (auto run = byPath.begin(); run != byPath.end();) {
        const auto runEnd = std::find_if(run, byPath.end(), [&](const auto& item) { return item.first != run->first; });
        if (runEnd - run > 1) {
            std::vector<QString> taken;
            for (auto item = run; item != runEnd; ++item) {
                const QString path = landingPath(entryName(archive, item->second));
                const bool seen = std::find(taken.begin(), taken.end(), path) != taken.end();
                entries[item->second].shadowed = seen;
                shadowed = shadowed || seen;
                if (!seen)
                    taken.push_back(path);
            }
        }
        run = runEnd;
    }
    return shadowed;
}

} // namespace orlabrix::detail
