#ifndef ORLABRIX_TESTS_UPDATEFAULT_H
#define ORLABRIX_TESTS_UPDATEFAULT_H

#include "FaultSupport.h"
#include "PackageTest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Family parameters updates that are made to fail or are killed part way. Packages come
// from the benchmark's generator (Python's zipfile); what an update leaves is judged by
// Python's zipfile and Info-ZIP's unzip, never by our own reader.
class UpdateFault : public PackageTest
{
protected:
    // Skips the test where python3 or unzip is missing.
    void SetUp() override;

public:
    // A generated package of about `entries` entries and `megabytes` MB at path, the
    // share randomShare of its bytes incompressible.
    static void makePackage(const QString& path, int entries, double megabytes, int seed = 1, double randomShare = 0.8);
    // The same, for tables of packages.
    struct Content
    {
        const char* what;
        int entries;
        double megabytes;
        double randomShare = 0.8;
    };
    static void makePackage(const QString& path, const Content& content, int seed)
    {
        makePackage(path, content.entries, content.megabytes, seed, content.randomShare);
    }
    // A new family parameters document in the sandbox, outside any package folder.
    static QString newDocument();

    // A generated source package and the new document, with a folder of its own where
    // restore puts a fresh copy of the source as the package to update, and a file for
    // a child's output.
    struct Scene
    {
        QString document;
        QString source;
        QString folder;
        QString package;
        QString output;
    };
    static Scene makeScene(int entries, double megabytes);
    // The source's copy alone in the scene's folder.
    static bool restore(const Scene& scene);

    // What must not change when an update fails: the package's bytes and the names in
    // its folder (so that a new package's file, or anything else, left there shows).
    struct Picture
    {
        QByteArray bytes;
        QStringList folder;
    };
    static Picture pictureOf(const QString& package);
    static void expectUnchanged(const QString& package, const Picture& before);
    // What must hold when an update of the scene succeeds: the new package, alone in
    // its folder.
    static void expectUpdatedAlone(const Scene& at);

    // "old", "new" or "bad: ..." for what stands at package (check_update_result.py),
    // with "bad: unzip -t ..." when Info-ZIP's unzip does not accept it.
    static QString verdict(const QString& package, const QString& oldPackage, const QString& document);

    // The setpriv prefix that runs a command as the user nobody (65534) with its own
    // group alone, the sandbox and the document's folder opened for it to pass through
    // and the document to read; empty, with why, where root, setpriv or a build folder
    // that nobody may pass through is missing.
    static QStringList asNobody(const QString& document, QString* why);

    // The command line's update of package to document, as a separate process.
    static int runUpdateCommand(const QString& package, const QString& document, QByteArray* errors);
};

// A fixture whose scene of `entries` entries and `megabytes` MB is made before each
// test.
class UpdateFaultScene : public UpdateFault
{
protected:
    UpdateFaultScene(int entries, double megabytes) : m_entries(entries), m_megabytes(megabytes) {}
    void SetUp() override
    {
        UpdateFault::SetUp();
        if (IsSkipped())
            return;
        m_scene = makeScene(m_entries, m_megabytes);
        ASSERT_FALSE(HasFailure());
    }

    Scene m_scene;

private:
    int m_entries;
    double m_megabytes;
};

// The mount guard and namespace need root; a test calls this first.
#define ORLABRIX_REQUIRE_MOUNTS()                                                                                      \
  do {                                                                                                                 \
    QString why;                                                                                                       \
    if (!orlabrix::test::enterPrivateMountNamespace(&why))                                                             \
      GTEST_SKIP() << "needs root (CAP_SYS_ADMIN) to mount file systems: " << qPrintable(why);                         \
  } while (false)

// AddressSanitizer's runtime must be the first library loaded, before any preloaded
// one (the fault library); a test that preloads calls this first.
#if defined(__SANITIZE_ADDRESS__)
#  define ORLABRIX_REQUIRE_PRELOAD()                                                                                   \
    GTEST_SKIP() << "needs a build without AddressSanitizer, which must be the first library loaded"
#else
#  define ORLABRIX_REQUIRE_PRELOAD()                                                                                   \
    do {                                                                                                               \
    } while (false)
#endif

// A file system mounted on a folder for as long as the object lives.
class ScopedMount
{
public:
    // Runs mount with the arguments; the folder is the last of them.
    explicit ScopedMount(const QStringList& mountArguments);
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool mounted() const { return m_mounted; }
    QString errors() const { return m_errors; }
    // mount -o remount,OPTIONS on the same folder.
    bool remount(const QString& options);

private:
    QString m_folder;
    QString m_errors;
    bool m_mounted = false;
};

#endif // ORLABRIX_TESTS_UPDATEFAULT_H
