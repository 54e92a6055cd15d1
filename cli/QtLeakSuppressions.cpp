// Built into sanitizer builds only (the command line and the tests). Qt 5's offscreen
// platform plugin never frees its screen; the leak is Qt's, and what the plugin
// allocated is all that this hides.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}
