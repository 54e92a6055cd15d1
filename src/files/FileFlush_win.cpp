#include "files/FileFlush.h"

#include <io.h>
#include <windows.h>

namespace orlabrix::detail {

bool flushToDisk(int handle)
{
    const intptr_t file = _get_osfhandle(handle);
    return file != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(file)) != 0;
}

// Windows writes back on its own; there is no request to start it early.
void startWriteBack(int, qint64, qint64) {}

} // namespace orlabrix::detail
