#ifndef ORLABRIX_COMPRESS_ENTRYSHADOWING_H
#define ORLABRIX_COMPRESS_ENTRYSHADOWING_H

#include <zip.h>

#include <vector>

namespace orlabrix::detail {

// An entry as TakeAll plans to take it.
struct TakenEntry
{
    zip_uint64_t size = 0;
    bool sizeKnown = false;
    bool shadowed = false; // a later entry of a path already taken
};

// A later entry of a path already taken (however it is spelt) would replace the
// first one on disk, while GoToEntry finds the first: the first wins, and the later
// ones are marked shadowed. True when any entry was marked, or when one that is
// taken would not come back as stored through a new archive written from the
// folder (a name spelt otherwise than its path, a folder entry holding bytes).
bool markShadowed(zip_t* archive, std::vector<TakenEntry>& entries);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ENTRYSHADOWING_H
