#ifndef ORLABRIX_FRAME_CACHEGUARD_H
#define ORLABRIX_FRAME_CACHEGUARD_H

#include <string>

namespace orlabrix::detail {

// The cached static strings are written once and read from any thread afterwards.
// Values are computed outside the lock (a getter may call another getter); the lock
// only guards the copy in and out, so the first non-empty value stored wins.

// A copy of the cached string, empty while nothing has been stored.
std::wstring cachedValue(const std::wstring& slot);

// Stores value when the slot is still empty and value is not. True when this call
// filled the slot; result then receives the stored value, and otherwise whatever the
// slot holds now.
bool storeCachedValue(std::wstring& slot, const std::wstring& value, std::wstring& result);

} // namespace orlabrix::detail

#endif // ORLABRIX_FRAME_CACHEGUARD_H
