#include <orlabrix/HardwareUtils.h>

#include <gtest/gtest.h>

#include <QGuiApplication>

using namespace orlabrix;

// The offscreen platform reports a single screen of 800 by 600 pixels.
TEST(Resolution, OffscreenPlatformHasOneScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_EQ(HardwareUtils::GetResolution(), L"800x600");
    EXPECT_EQ(HardwareUtils::GetResolution(), L"800x600");
}
