// What the update and the check tell of a package that they cannot take: internal to
// the library, so the test builds its own copy of the diagnosis, as the folder
// guard's test does.
#include "package/update/FileReplacement.h"
#include "package/read/PackageDiagnosis.h"
#include "support/TestSupport.h"

#include <orlabrix/ZipInput.h>

#include <gtest/gtest.h>

using namespace orlabrix;
using namespace orlabrix::test;

// The diagnosis reads a locked package through these two alone; no test here locks one.
namespace orlabrix::detail {
QByteArray FileReplacement::read(qint64, int) const
{
    return QByteArray();
}
qint64 FileReplacement::size() const
{
    return 0;
}
} // namespace orlabrix::detail

namespace {

QString dataFile(const char* name)
{
    return QStringLiteral(ORLABRIX_TEST_DATA_DIR "/") + QLatin1String(name);
}

} // namespace

// What a file that does not open is, from its first bytes and its end record.
TEST(PackageDiagnosisTest, ARefusedFileIsToldByItsStartAndItsEndRecord)
{
    using Shape = detail::RefusedArchive::Shape;
    const struct
    {
        const char* fixture;
        Shape shape;
        qint64 shift;
    } cases[] = {
        {"not-a-zip.zip", Shape::NotAZip, 0},      {"empty.zip", Shape::NotAZip, 0},
        {"truncated.zip", Shape::Damaged, 0},      {"method-99.zip", Shape::Damaged, 0},
        {"junk-in-front.zip", Shape::Shifted, 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QByteArray bytes = readFile(dataFile(c.fixture));
        const detail::ByteReader read = [&](qint64 offset, int length) {
            return offset < 0 ? QByteArray() : bytes.mid(static_cast<int>(offset), length);
        };
        const detail::RefusedArchive refused = detail::refusedArchive(read, bytes.size());
        EXPECT_EQ(refused.shape, c.shape);
        EXPECT_EQ(refused.shift, c.shift);
    }
}
