#include "hardware/DeviceIdStore.h"

#include "support/TestSupport.h"

#include <QFile>

namespace orlabrix::test {

namespace {

QString fileOf(DeviceIdStore::View view)
{
    return systemConfigFolder()
           + (view == DeviceIdStore::Wow ? QStringLiteral("/WOW6432NODE/Mirava/Lumo/2.0.conf")
                                         : QStringLiteral("/Mirava/Lumo/2.0.conf"));
}

} // namespace

// The sandbox is the test process's own: nothing to clear.
DeviceIdStore::DeviceIdStore() = default;
DeviceIdStore::~DeviceIdStore() = default;

void DeviceIdStore::put(View view, const QString& name, const QString& text)
{
    QByteArray escaped = text.toUtf8();
    escaped.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n").replace('\t', "\\t");
    writeFile(fileOf(view), readFile(fileOf(view)) + name.toUtf8() + "=\"" + escaped + "\"\n");
}

void DeviceIdStore::remove(View view)
{
    QFile::remove(fileOf(view));
}

} // namespace orlabrix::test
