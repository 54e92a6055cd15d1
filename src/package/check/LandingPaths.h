#ifndef ORLABRIX_PACKAGE_LANDINGPATHS_H
#define ORLABRIX_PACKAGE_LANDINGPATHS_H

#include "EntryName.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlabrix::detail {

// The names of a package's entries, held in a few large texts, each name a view into
// one: a million names cost their characters and a few numbers each, not a string
// each.
class NameTable
{
public:
    void append(QStringView name);
    void append(QLatin1String name); // no QString of it made first
    std::size_t size() const { return m_names.size(); }
    QStringView operator[](std::size_t index) const
    {
        const Name& name = m_names[index];
        return QStringView(m_texts[name.text]).mid(name.offset, name.length);
    }

private:
    // The text that the next name of length code units goes to, its place noted.
    QString& room(qsizetype length);

    struct Name
    {
        std::uint32_t text;
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::vector<QString> m_texts;
    std::vector<Name> m_names;
};

// Where the entries of a package land below the folder they are extracted into, as
// landingPath gives it, without a folder's "/": the name itself, but for the few
// names that spell their path otherwise, so that no table of paths stands beside the
// names.
class LandingPaths
{
public:
    // unsafe[i] tells that entry i lands nowhere (it is refused).
    LandingPaths(const std::vector<QString>& names, const std::vector<bool>& unsafe)
        : m_strings(&names), m_unsafe(unsafe)
    {}
    LandingPaths(const NameTable& names, const std::vector<bool>& unsafe) : m_table(&names), m_unsafe(unsafe) {}
    void respell(std::size_t index, const QString& path) { m_respelt.insert(index, path); }
    std::size_t size() const { return m_strings ? m_strings->size() : m_table->size(); }
    bool lands(std::size_t index) const { return !m_unsafe[index]; }
    QStringView operator[](std::size_t index) const
    {
        QStringView path = m_strings ? QStringView((*m_strings)[index]) : (*m_table)[index];
        if (!m_respelt.isEmpty()) {
            const auto respelt = m_respelt.constFind(index);
            if (respelt != m_respelt.constEnd())
                path = *respelt;
        }
        return path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
    }

private:
    // The names are the one or the other.
    const std::vector<QString>* m_strings = nullptr;
    const NameTable* m_table = nullptr;
    const std::vector<bool>& m_unsafe;
    QHash<std::size_t, QString> m_respelt;
};

// By entry, the entry it is at odds with: where it lands first (a duplicate), or a
// file where it needs a folder, or the other way round, which extraction and the
// update cannot make both.
struct Landings
{
    QHash<std::size_t, std::size_t> duplicateOf; // rare, so not tables of every entry
    QHash<std::size_t, std::size_t> conflicts;
};

// Found in one sort, so that deep names cost no more than their length.
Landings landingsOf(const LandingPaths& paths, const std::vector<bool>& folders);

// The order in which the update writes the entries that land: the top-level files by
// name, then the top-level folders by name, each with everything below it, the
// folder's own entry first and the rest by their paths below it. Names are compared
// as UTF-16 code units, case counting; entries of one path keep their order.
std::vector<std::uint64_t> updateOrder(const LandingPaths& paths, const std::vector<bool>& folders);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_LANDINGPATHS_H
