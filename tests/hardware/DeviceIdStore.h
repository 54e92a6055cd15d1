#ifndef ORLABRIX_TESTS_HARDWARE_DEVICEIDSTORE_H
#define ORLABRIX_TESTS_HARDWARE_DEVICEIDSTORE_H

#include <QString>

namespace orlabrix::test {

// The two keys that the device id is read from, as the platform keeps them: the
// registry on Windows, INI files in the sandbox's system configuration folder
// elsewhere. The registry is the whole machine's, so on Windows an object starts by
// removing both keys and removes them again when it goes; the tests that use it hold
// a ctest resource lock.
class DeviceIdStore
{
public:
    enum View
    {
        Wow,   // HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432NODE\Mirava\Lumo\2.0
        Native // HKEY_LOCAL_MACHINE\SOFTWARE\Mirava\Lumo\2.0
    };

    DeviceIdStore();
    ~DeviceIdStore();
    DeviceIdStore(const DeviceIdStore&) = delete;
    DeviceIdStore& operator=(const DeviceIdStore&) = delete;

    // Stores text as the value name (a string) under the view's key.
    void put(View view, const QString& name, const QString& text);
    // Removes the view's key with all its values.
    void remove(View view);
};

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_HARDWARE_DEVICEIDSTORE_H
