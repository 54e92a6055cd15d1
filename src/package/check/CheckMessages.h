#ifndef ORLABRIX_PACKAGE_CHECKMESSAGES_H
#define ORLABRIX_PACKAGE_CHECKMESSAGES_H

#include "EntryName.h"

#include <orlabrix/ZipInput.h>

#include <QString>

#include <cstdint>
#include <string>

namespace orlabrix::detail {

// The check's texts that are made of parts; a fixed sentence stands beside the
// finding that tells it.

// A count as the check writes it: digits only, whatever the locale.
QString number(std::uint64_t value);
QString quoted(const QString& name);

// What a read of an entry found wrong; empty for a sound one. size is the size its
// header declares.
QString damageText(ZipInput::EnEntryCheck check, std::uint64_t size, std::uint16_t method, std::uint16_t encryption);

// Why an entry is not extracted: stored as a link, or its name leaves the folder.
QString unsafetyText(bool isLink, NameEscape escape);

// What a name stored without the UTF-8 mark reads as, from its stored bytes.
QString legacyNameText(const std::string& storedName);

// The entries left unread past the budget: this one and rest after it.
QString tooMuchDataText(std::uint64_t rest, std::uint64_t budget, std::uint64_t mostExpansion);

// The entries whose data overlap those of first: one of them, and others more.
QString overlapText(const QString& first, std::uint64_t others);

// Another program holds the package, in the update's words rather than the
// system's for the open or read that it stops.
QString inUseText();

QString splitText();

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_CHECKMESSAGES_H
