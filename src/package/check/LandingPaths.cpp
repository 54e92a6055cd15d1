#include "package/check/LandingPaths.h"

#include <algorithm>
#include <limits>

namespace orlabrix::detail {

namespace {

// Paths ordered so that whatever lies below a path follows it at once: "/" before
// every other character, so "a/b/c" comes right after "a/b", before "a/b!".
// Equal paths give equal, told by same, so that one comparison of the characters
// serves both.
bool belowFirst(QStringView a, QStringView b, bool& same)
{
    const auto length = std::min(a.size(), b.size());
    const auto differ = std::mismatch(a.data(), a.data() + length, b.data()).first - a.data();
    same = differ == length && a.size() == b.size();
    if (differ == length)
        return a.size() < b.size();
    const auto key = [](QChar c) { return c == QLatin1Char('/') ? 0u : static_cast<unsigned>(c.unicode()) + 1; };
    return key(a.at(differ)) < key(b.at(differ));
}

// Where an entry goes in the update's order: a top-level file before every folder;
// a folder's own entry before what lies in it.
struct OrderKey
{
    QStringView top;
    QStringView below;
    bool inFolder = false;

    OrderKey(QStringView path, bool folder)
    {
        const auto slash = path.indexOf(QLatin1Char('/'));
        inFolder = folder || slash >= 0;
        top = slash >= 0 ? path.left(slash) : path;
        below = slash >= 0 ? path.mid(slash + 1) : QStringView();
    }
    bool operator<(const OrderKey& other) const
    {
        if (inFolder != other.inFolder)
            return !inFolder;
        if (const int byTop = top.compare(other.top); byTop != 0)
            return byTop < 0;
        return below.compare(other.below) < 0;
    }
};

} // namespace

void NameTable::append(QStringView name)
{
    room(name.size()).append(name);
}

void NameTable::append(QLatin1String name)
{
    room(name.size()).append(name);
}

QString& NameTable::room(qsizetype length)
{
    // Texts never grown past their first room: a name that does not fit starts the
    // next one, twice as large, up to a few megabytes, so a small package costs little.
    using Size = decltype(QString().size()); // int in Qt 5; names are at most 65,535 long
    constexpr Size firstRoom = 4096;
    constexpr Size largestRoom = 2 * 1024 * 1024;
    const auto size = static_cast<Size>(length);
    if (m_texts.empty() || m_texts.back().size() + size > m_texts.back().capacity()) {
        const Size next = m_texts.empty() ? firstRoom : std::min(largestRoom, 2 * m_texts.back().capacity());
        m_texts.emplace_back();
        m_texts.back().reserve(std::max(next, size));
    }
    QString& text = m_texts.back();
    m_names.push_back({static_cast<std::uint32_t>(m_texts.size() - 1), static_cast<std::uint32_t>(text.size()),
                       static_cast<std::uint32_t>(length)});
    return text;
}

namespace {

// Index: the type of an entry's number in the order, as narrow as the entries allow:
// the sort moves half as many bytes in 32 bits.
template <typename Index>
Landings landingsIn(const LandingPaths& paths, const std::vector<bool>& folders)
{
    std::vector<Index> order;
    order.reserve(paths.size());
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (paths.lands(index))
            order.push_back(static_cast<Index>(index));
    }
    // Of one path, files first, so that a folder entry of it follows them.
    std::stable_sort(order.begin(), order.end(), [&](Index a, Index b) {
        bool same = false;
        const bool before = belowFirst(paths[a], paths[b], same);
        return same ? !folders[a] && folders[b] : before;
    });
    Landings landings;
    QHash<std::size_t, std::size_t>& conflicts = landings.conflicts;
    std::size_t first = 0; // of the entries that land where this one does, the first
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::size_t file = order[at];
        // The sort keeps the entries of one landing in their order.
        if (at > 0 && folders[order[at - 1]] == folders[file] && paths[order[at - 1]] == paths[file])
            landings.duplicateOf.insert(file, first);
        else
            first = file;
        if (folders[file])
            continue;
        // Past other files of the same path (duplicates, told apart) to what follows.
        std::size_t next = at + 1;
        while (next < order.size() && !folders[order[next]] && paths[order[next]] == paths[file])
            ++next;
        if (next == order.size())
            continue;
        const QStringView other = paths[order[next]];
        const bool clash = other == paths[file]
                           || (other.size() > paths[file].size() && other.startsWith(paths[file])
                               && other.at(paths[file].size()) == QLatin1Char('/'));
        if (clash) {
            const std::size_t after = order[next];
            const std::size_t later = std::max(file, after);
            if (!conflicts.contains(later))
                conflicts.insert(later, std::min(file, after));
        }
    }
    return landings;
}

} // namespace

Landings landingsOf(const LandingPaths& paths, const std::vector<bool>& folders)
{
    return paths.size() <= std::numeric_limits<std::uint32_t>::max() ? landingsIn<std::uint32_t>(paths, folders)
                                                                     : landingsIn<std::size_t>(paths, folders);
}

std::vector<std::uint64_t> updateOrder(const LandingPaths& paths, const std::vector<bool>& folders)
{
    std::vector<std::pair<OrderKey, std::uint64_t>> keyed;
    keyed.reserve(paths.size());
    bool sorted = true;
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (!paths.lands(index))
            continue;
        keyed.emplace_back(OrderKey(paths[index], folders[index]), index);
        sorted = sorted && (keyed.size() < 2 || !(keyed.back().first < keyed[keyed.size() - 2].first));
    }
    // A package that an update wrote is in this order already.
    if (!sorted) {
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    std::vector<std::uint64_t> order;
    order.reserve(keyed.size());
    for (const auto& item : keyed)
        order.push_back(item.second);
    return order;
}

} // namespace orlabrix::detail
