#include "package/check/PackageChecker.h"

#include "package/check/CheckMessages.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace orlabrix::detail {

namespace {

using Kind = PackageCheck::FindingKind;

// The finding of each fault a name has on Windows; a name too long is the rest.
Kind windowsKind(WindowsNameFault fault)
{
    constexpr std::pair<WindowsNameFault, Kind> kinds[] = {
        {WindowsNameFault::Backslash, Kind::WindowsBackslash},
        {WindowsNameFault::ReservedCharacter, Kind::WindowsCharacter},
        {WindowsNameFault::DeviceName, Kind::WindowsDeviceName},
        {WindowsNameFault::TrailingDotOrSpace, Kind::WindowsTrailingDot},
    };
    const auto* const found =
        std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return k.first == fault; });
    return found != std::end(kinds) ? found->second : Kind::WindowsLongName;
}

// By entry, the first entry that lands on the same file on Windows only: of another
// path here, but equal as Windows compares them. Only names of one hash as Windows
// compares them are compared: the hashes are sorted first (4 bytes an entry, beside
// landingsOf's order and its buffer on another thread), then the few entries of a hash
// that more than one has are sorted by it, with their numbers in one 64-bit key. Those
// told as a Duplicate or a PathConflict are left out after, by leaveOutTold.
QHash<std::size_t, std::size_t> sameNamesOnWindows(const LandingPaths& paths)
{
    QHash<std::size_t, std::size_t> same;
    // No writer makes 4 billion entries: libzip's directory of them alone would take
    // hundreds of gigabytes.
    if (paths.size() > std::numeric_limits<std::uint32_t>::max())
        return same;
    std::vector<std::uint32_t> shared;
    {
        std::vector<std::uint32_t> hashes;
        hashes.reserve(paths.size());
        for (std::size_t index = 0; index < paths.size(); ++index) {
            if (paths.lands(index))
                hashes.push_back(hashAsWindows(paths[index]));
        }
        std::sort(hashes.begin(), hashes.end());
        for (auto at = hashes.begin(); (at = std::adjacent_find(at, hashes.end())) != hashes.end();) {
            shared.push_back(*at);
            at = std::upper_bound(at, hashes.end(), *at);
        }
    }
    std::vector<std::uint64_t> keys;
    for (std::size_t index = 0; index < paths.size() && !shared.empty(); ++index) {
        if (!paths.lands(index))
            continue;
        const std::uint32_t hash = hashAsWindows(paths[index]);
        if (std::binary_search(shared.begin(), shared.end(), hash))
            keys.push_back(std::uint64_t(hash) << 32 | index);
    }
    std::sort(keys.begin(), keys.end());
    const auto indexOf = [](std::uint64_t key) { return static_cast<std::size_t>(key & 0xffffffffu); };
    for (auto run = keys.begin(); run != keys.end();) {
        const auto end = std::find_if(run, keys.end(), [&](std::uint64_t key) { return key >> 32 != *run >> 32; });
        if (end - run > 1) {
            // Ties by number, so the first of a name comes first.
            std::sort(run, end, [&](std::uint64_t a, std::uint64_t b) {
                const int byName = compareAsWindows(paths[indexOf(a)], paths[indexOf(b)]);
                return byName < 0 || (byName == 0 && a < b);
            });
            std::size_t first = indexOf(*run);
            for (auto at = run + 1; at != end; ++at) {
                const std::size_t index = indexOf(*at);
                if (compareAsWindows(paths[indexOf(at[-1])], paths[index]) != 0)
                    first = index;
                else if (paths[index] != paths[first])
                    same.insert(index, first);
            }
        }
        run = end;
    }
    return same;
}

} // namespace

// Which entries land nowhere, and where the others land.
void PackageChecker::markNames(LandingPaths& paths, std::vector<bool>& folders)
{
    folders.assign(m_report.entries, false);
    for (std::uint64_t index = 0; index < m_report.entries; ++index) {
        const EntryFacts& info = m_infos[index];
        const QStringView name = m_names[index];
        m_unsafe[index] = info.isLink || !info.contained;
        // The name itself, not a copy, where it is its path.
        if (!m_unsafe[index] && !spellsItsLandingPath(name))
            paths.respell(index, landingPath(name.toString()));
        folders[index] = info.isFolder;
    }
}

PackageChecker::NameClashes PackageChecker::clashesOf(const LandingPaths& paths, const std::vector<bool>& folders)
{
    NameClashes clashes;
    clashes.landings = landingsOf(paths, folders);
    windowsClashesOf(paths, clashes);
    leaveOutTold(clashes);
    return clashes;
}

// Touches neither clashes.landings nor anything landingsOf reads but the paths.
void PackageChecker::windowsClashesOf(const LandingPaths& paths, NameClashes& clashes)
{
    clashes.sameOnWindows = sameNamesOnWindows(paths);
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (const WindowsNameProblem problem = windowsNameProblem(paths[index]);
            problem.fault != WindowsNameFault::None)
            clashes.windowsProblems.insert(index, problem);
    }
}

// No pair told twice: an entry told as a Duplicate or a PathConflict is not told again
// as landing on the same file on Windows.
void PackageChecker::leaveOutTold(NameClashes& clashes)
{
    const Landings& landings = clashes.landings;
    for (auto same = clashes.sameOnWindows.begin(); same != clashes.sameOnWindows.end();) {
        if (landings.duplicateOf.contains(same.key()) || landings.conflicts.contains(same.key()))
            same = clashes.sameOnWindows.erase(same);
        else
            ++same;
    }
}

void PackageChecker::tellNames(const LandingPaths& paths, const NameClashes& clashes)
{
    const Landings& landings = clashes.landings;
    const QHash<std::size_t, std::size_t>& sameOnWindows = clashes.sameOnWindows;
    for (std::uint64_t index = 0; index < m_report.entries; ++index) {
        const EntryFacts& info = m_infos[index];
        const QStringView name = m_names[index];
        if (info.legacyName)
            add(Kind::LegacyName, Severity::Warning, name, legacyNameText(m_legacyNames.value(index)));
        if (m_unsafe[index]) {
            add(Kind::Unsafe, Severity::Problem, name, unsafetyText(info.isLink, nameEscape(name)));
            continue;
        }
        if (const auto first = landings.duplicateOf.constFind(index); first != landings.duplicateOf.constEnd())
            add(Kind::Duplicate, Severity::Warning, name,
                QStringLiteral("lands where %1 does; the library reads the first, other tools may take the last")
                    .arg(quoted(m_names[*first].toString())));
        if (const auto conflict = landings.conflicts.constFind(index); conflict != landings.conflicts.constEnd()) {
            const std::size_t earlier = *conflict;
            // This entry is the folder, or lies below the file; else it is the file.
            const bool needsFolder = info.isFolder || paths[index].size() > paths[earlier].size();
            add(Kind::PathConflict, Severity::Problem, name,
                QStringLiteral("needs a %1 where %2 needs a %3: extraction and the update cannot make both")
                    .arg(needsFolder ? QStringLiteral("folder") : QStringLiteral("file"),
                         quoted(m_names[earlier].toString()),
                         needsFolder ? QStringLiteral("file") : QStringLiteral("folder")));
        }
        const auto problem = clashes.windowsProblems.constFind(index);
        if (problem != clashes.windowsProblems.constEnd())
            add(windowsKind(problem->fault), Severity::Warning, name,
                QStringLiteral("cannot be extracted on Windows: ") + windowsNameReason(*problem));
        else if (const auto same = sameOnWindows.constFind(index); same != sameOnWindows.constEnd())
            add(Kind::WindowsSameName, Severity::Warning, name,
                QStringLiteral("cannot be extracted on Windows beside %1: the names differ only in case or in trailing "
                               "dots and spaces, so both land on one file there")
                    .arg(quoted(m_names[*same].toString())));
    }
}

} // namespace orlabrix::detail
