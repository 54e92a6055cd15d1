#ifndef ORLABRIX_CLI_DISPLAY_H
#define ORLABRIX_CLI_DISPLAY_H

namespace orlabrix::cli {

// Whether a GUI application may be created: the user chose a platform, or there is a
// display to show on. Creating one without either makes Qt abort the process.
bool displayReachable();

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_DISPLAY_H
