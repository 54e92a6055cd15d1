#include "frame/CacheGuard.h"

#include <mutex>

namespace orlabrix::detail {

namespace {
std::mutex& cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

std::wstring cachedValue(const std::wstring& slot)
{
    const std::lock_guard<std::mutex> lock(cacheMutex());
    return slot;
}

bool storeCachedValue(std::wstring& slot, const std::wstring& value, std::wstring& result)
{
    const std::lock_guard<std::mutex> lock(cacheMutex());
    const bool filled = slot.empty() && !value.empty();
    if (filled)
        slot = value;
    result = slot;
    return filled;
}

} // namespace orlabrix::detail
