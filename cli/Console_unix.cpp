#include "Console.h"

namespace orlabrix::cli {

// Unix streams never translate line ends.
void useBinaryStandardOutput() {}

} // namespace orlabrix::cli
