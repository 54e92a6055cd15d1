// <windows.h> defines DeleteFile as DeleteFileW. A client that included it first must
// still be able to call PathUtils::DeleteFile, and keeps its own macro afterwards.
#define DeleteFile DeleteFileW
#include <orlabrix/PathUtils.h>
#ifndef DeleteFile
#  error "PathUtils.h must leave the client's DeleteFile macro in place"
#endif

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(WindowsMacro, DeleteFileIsReachableThroughTheMacro)
{
    const QString file = orlabrix::test::workFolder() + QStringLiteral("/f.txt");
    orlabrix::test::writeFile(file, "x");
    EXPECT_TRUE(orlabrix::PathUtils::DeleteFile(orlabrix::test::wide(file)));
    EXPECT_FALSE(QFile::exists(file));
}
