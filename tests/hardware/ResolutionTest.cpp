#include <orlabrix/HardwareUtils.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

using namespace orlabrix;
using namespace orlabrix::test;

// The offscreen platform reports a single screen (800 by 600 pixels, 800 by 800 in Qt 6).
TEST(Resolution, OffscreenPlatformHasOneScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    const std::wstring expected = wide(QString::fromLatin1(offscreenResolution()));
    EXPECT_EQ(HardwareUtils::GetResolution(), expected);
    EXPECT_EQ(HardwareUtils::GetResolution(), expected);
}
