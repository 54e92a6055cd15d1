// The package operations stopped by the calling thread's cancellation flag: before
// they start, while the update reads the package's entries or writes the new package,
// and after the new package is written but before it takes the old one's place. Each
// fails, the update with UpdateFailure::Cancelled, and leaves nothing behind; the
// package is as it was.
#include "PackageTest.h"

#include <orlabrix/KraZipUtils.h>
#include <orlabrix/PackageCheck.h>
#include <orlabrix/Cancellation.h>

#include <QFileInfo>

#include <atomic>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

// The flag and the progress step (0 reading the entries, 1 writing the new package) and share of it at which
// the observer raises it; a negative step raises it before the call.
struct Stop
{
    std::atomic<bool> flag{false};
    int step = -1;
    double at = 0;
};

void raiseAtProgress(void* context, int step, double done)
{
    auto* stop = static_cast<Stop*>(context);
    if (step == stop->step && done >= stop->at)
        stop->flag = true;
}

// Sets the flag and the observer for this thread for as long as the object lives.
class Stopping
{
public:
    explicit Stopping(Stop& stop)
    {
        stop.flag = stop.step < 0;
        Cancellation::SetCancellationFlag(&stop.flag);
        Cancellation::SetProgressObserver(&raiseAtProgress, &stop);
    }
    ~Stopping()
    {
        Cancellation::SetCancellationFlag(nullptr);
        Cancellation::SetProgressObserver(nullptr, nullptr);
    }
    Stopping(const Stopping&) = delete;
    Stopping& operator=(const Stopping&) = delete;
};

} // namespace

TEST_F(PackageTest, AStoppedUpdateIsCancelledAndLeavesThePackage)
{
    const QString document = sandboxRoot() + QStringLiteral("/documents/new.xml");
    writeFile(document, "<family><category GUID=\"{new}\"/></family>\n");
    // Large enough for the writing to report progress on the way.
    const QString path = largePackage(
        {{familyParametersEntry, "<family><category GUID=\"{old}\"/></family>"}, {QStringLiteral("Model/a.txt"), "a"}});
    const QString folder = QFileInfo(path).path();
    const QByteArray before = readFile(path);
    const QStringList namesBefore = entryNames(folder);
    const struct
    {
        const char* when;
        int step;
        double at;
    } cases[] = {
        {"before the call", -1, 0},
        {"while the entries are read", 0, 0},
        {"while the new package is written", 1, 0.3},
        {"once written, before the move", 1, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        Stop stop;
        stop.step = c.step;
        stop.at = c.at;
        KraZipUtils::UpdateReport report;
        bool updated = true;
        {
            const Stopping stopping(stop);
            updated = KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document), report);
        }
        EXPECT_FALSE(updated);
        EXPECT_EQ(report.failure, KraZipUtils::UpdateFailure::Cancelled)
            << KraZipUtils::UpdateFailureCode(report.failure) << " " << qt(report.subject).toStdString();
        EXPECT_TRUE(report.subject.empty());
        EXPECT_TRUE(readFile(path) == before);
        EXPECT_EQ(entryNames(folder), namesBefore);
    }
    // Lowered, the same call goes through.
    KraZipUtils::UpdateReport report;
    EXPECT_TRUE(KraZipUtils::UpdateFamilyParameterXml(wide(path), wide(document), report));
    EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), L"{new}");
}

TEST_F(PackageTest, AStoppedReadGivesNothingAndLeavesNoFolder)
{
    const QString path = package({{familyParametersEntry, "<f><category GUID=\"{c0ffee}\"/></f>"},
                                  {editorVersionEntry, "<v><ProjectAppName>Brix</ProjectAppName></v>"}});
    Stop stop;
    {
        const Stopping stopping(stop);
        EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), std::wstring());
        EXPECT_EQ(KraZipUtils::GetFamilyParametersXml(wide(path)), std::string());
        std::wstring name = L"x", version = L"y", editor = L"z";
        KraZipUtils::GetProjectAppInfo(wide(path), name, version, editor);
        EXPECT_EQ(name + version + editor, std::wstring());
        expectNoTemporaryFolder();
    }
    EXPECT_EQ(KraZipUtils::GetCategoryGuid(wide(path)), L"{c0ffee}");
}

// The check of a document about to go into a package, as the readers would read it.
TEST_F(PackageTest, ADocumentIsCheckedAsTheReadersReadIt)
{
    const QString folder = sandboxRoot() + QStringLiteral("/documents");
    const auto at = [&](const char* name, const QByteArray& bytes) {
        writeFile(folder + QLatin1Char('/') + QLatin1String(name), bytes);
        return wide(folder + QLatin1Char('/') + QLatin1String(name));
    };
    const struct
    {
        std::wstring path;
        std::wstring problem;
    } cases[] = {
        {at("good.xml", "<?xml version=\"1.0\"?>\r\n<f><category GUID=\"{x}\"/></f>\r\n<!-- end -->\n"), L""},
        {at("unclosed.xml", "<f>\n<g>\n</f>\n"), L"line 3, column 4: Opening and ending tag mismatch."},
        {at("deep.xml", QByteArray(1025 * 3, 'x').replace("xxx", "<a>")),
         L"line 1, column 3075: the document ends early, or goes beyond what the library reads (4194304 "
         L"characters a token, 1024 levels of elements)"},
#if defined(Q_OS_WIN)
        // The reason is the system's word.
        {wide(folder + QStringLiteral("/missing.xml")), L"cannot be read: File not found."},
#else
        {wide(folder + QStringLiteral("/missing.xml")), L"cannot be read: No such file or directory"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qt(c.path).toStdString());
        EXPECT_EQ(PackageCheck::DocumentProblem(c.path), c.problem);
    }
    Stop stop;
    const Stopping stopping(stop);
    EXPECT_EQ(PackageCheck::DocumentProblem(cases[0].path), L"stopped before the end");
}
