#include "hardware/DeviceIdStore.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace orlabrix::test {

namespace {

const QString software = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE");
const QString wowSoftware = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432NODE");

QString keyOf(DeviceIdStore::View view)
{
    return (view == DeviceIdStore::Wow ? wowSoftware : software) + QStringLiteral("\\Mirava\\Lumo\\2.0");
}

// The maker's whole tree goes, so that no test leaves an empty key behind either.
void removeTree(const QString& parent)
{
    QSettings settings(parent, QSettings::NativeFormat);
    settings.remove(QStringLiteral("Mirava"));
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::NoError) << qPrintable(parent);
}

} // namespace

DeviceIdStore::DeviceIdStore()
{
    removeTree(software);
    removeTree(wowSoftware);
}

DeviceIdStore::~DeviceIdStore()
{
    removeTree(software);
    removeTree(wowSoftware);
}

void DeviceIdStore::put(View view, const QString& name, const QString& text)
{
    QSettings settings(keyOf(view), QSettings::NativeFormat);
    settings.setValue(name, text);
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError) << qPrintable(keyOf(view));
}

void DeviceIdStore::remove(View view)
{
    QSettings settings(keyOf(view), QSettings::NativeFormat);
    settings.remove(QString());
    settings.sync();
}

} // namespace orlabrix::test
