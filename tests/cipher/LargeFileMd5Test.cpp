#include <orlabrix/CipherUtils.h>

#include "support/RequiredProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace orlabrix;
using namespace orlabrix::test;

// More than a QByteArray can hold. The file is sparse, with a few marked bytes on
// either side of the 2 GiB line, so it costs little disk space.
TEST(CipherUtilsLargeFile, DigestMatchesMd5sumBeyondTwoGibibytes)
{
    ORLABRIX_REQUIRE_PROGRAM("md5sum");
    const qint64 twoGiB = qint64(1) << 31;
    const qint64 size = twoGiB + (qint64(1) << 20) + 7;
    const QString path = workFolder() + QStringLiteral("/large.bin");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        for (const qint64 offset : {qint64(0), twoGiB - 3, twoGiB + 5, size - 4}) {
            ASSERT_TRUE(file.seek(offset));
            ASSERT_EQ(file.write("mark", 4), 4);
        }
    }
    ASSERT_EQ(QFile(path).size(), size);

    QByteArray output;
    ASSERT_EQ(runProgram(QStringLiteral("md5sum"), {path}, &output), 0);
    const QString expected = QString::fromLatin1(output.left(32));

    EXPECT_EQ(qt(CipherUtils::GetFileMd5(wide(path))), expected);
}
