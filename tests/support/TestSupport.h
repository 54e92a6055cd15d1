#ifndef ORLABRIX_TESTS_TESTSUPPORT_H
#define ORLABRIX_TESTS_TESTSUPPORT_H

#include <QByteArray>
#include <QtGlobal>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVector>

#include <string>

namespace orlabrix::test {

// The temporary folder that stands in for this test process's whole world: HOME,
// the XDG folders and the working directory all lie below it.
QString sandboxRoot();
QString homeFolder();         // sandboxRoot() + "/home"
QString workFolder();         // the working directory at the start of the test
QString systemConfigFolder(); // the only entry of XDG_CONFIG_DIRS
QString profileFolder();      // on Windows the user's profile: sandboxRoot() + "/profile"

// Where Qt puts the user's generic configuration and an application's local data in
// this sandbox, by the platform's rules: below HOME on Linux, below the profile's
// AppData/Local on Windows.
QString genericConfigFolder();
QString appLocalDataFolder(const QString& application);

// Writes bytes to path, creating missing folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes = QByteArray());
QByteArray readFile(const QString& path);

// The entries directly in folder, hidden ones included, sorted by name.
QStringList entryNames(const QString& folder);
// Those entries whose name is a braced UUID as QUuid::toString() writes it.
QStringList bracedUuidNames(const QString& folder);
bool isBracedUuid(const QString& name);

// Runs a program to its end; the exit code, or -1 when it could not be started.
int runProgram(const QString& program, const QStringList& arguments, QByteArray* standardOutput = nullptr,
               QByteArray* standardError = nullptr, const QString& workingDirectory = QString());
// The same with the given environment instead of this process's.
int runProgramWithEnvironment(const QProcessEnvironment& environment, const QString& program,
                              const QStringList& arguments, QByteArray* standardOutput = nullptr,
                              QByteArray* standardError = nullptr);

// One entry of a zip archive written by writeZip; a name ending in "/" is a folder.
struct ZipEntry
{
    QString name;
    QByteArray bytes;
};

// Writes a zip archive at zipPath with Python's zipfile (deflated, entries in the
// given order), so that what our reader sees comes from another writer. Fails the
// test on error.
void writeZip(const QString& zipPath, const QVector<ZipEntry>& entries);

// Runs a Python script that follows "with zipfile.ZipFile(sys.argv[1], MODE) as z:",
// MODE "w" (written anew) or "a" (appended to): its lines indented by four spaces are
// that block, with the zip archive at zipPath open as z; unindented lines after them run
// once it is closed. sys and zipfile are imported; the arguments follow as
// sys.argv[2:]. The exit code, -1 where python3 could not be started; Python's errors
// in errors.
int zipWithPython(const QString& zipPath, const QString& lines, const char* mode = "w",
                  const QStringList& arguments = QStringList(), QByteArray* errors = nullptr);

// size bytes that do not compress, the same for the same seed.
QByteArray noise(int size, unsigned seed);

// Every file and folder below folder as paths relative to it ("a/", "a/b.txt"),
// sorted; links are listed with a trailing "@".
QStringList treeOf(const QString& folder);

// The one screen of Qt's offscreen platform, as "WIDTHxHEIGHT".
inline const char* offscreenResolution()
{
    return QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) ? "800x800" : "800x600";
}

inline std::wstring wide(const QString& text)
{
    return text.toStdWString();
}
inline QString qt(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_TESTSUPPORT_H
