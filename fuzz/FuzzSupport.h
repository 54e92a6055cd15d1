// What the fuzz targets share: a private HOME, a fresh folder for every input, and
// the checks that end a run when a promise is broken.
#ifndef ORLABRIX_FUZZ_FUZZSUPPORT_H
#define ORLABRIX_FUZZ_FUZZSUPPORT_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace orlabrix::fuzz {

// Makes the process's own root folder and points HOME and the XDG folders into it,
// so that the library's temporary folders land where the targets can watch them.
// Called once, from LLVMFuzzerInitialize.
void initialize();

// The private HOME.
QString home();

// A folder made for one input and removed with everything in it when the guard goes.
class InputFolder
{
public:
    InputFolder();
    ~InputFolder();
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;

    QString path() const { return m_path; }
    QString file(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};

// Stops the run with a message: a sanitizer-free finding is a broken promise.
[[noreturn]] void broken(const char* promise);
inline void require(bool holds, const char* promise)
{
    if (!holds)
        broken(promise);
}

QByteArray bytesOf(const std::uint8_t* data, std::size_t size);
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Everything below folder, hidden entries too, as paths relative to it.
QStringList entriesBelow(const QString& folder);

// True when HOME holds no file and no work folder (named by a braced UUID) of the
// reading operations; the folders they keep them in stay.
bool noTemporaryFolderLeft();

// A package at path holding one entry, name, with the given content.
void writePackage(const QString& path, const QString& name, const QByteArray& content);

// One input run in a folder of its own, which is gone with everything in it before
// the check that no temporary folder is left: run(folder, bytes).
template <typename Run>
int runInput(const std::uint8_t* data, std::size_t size, Run run)
{
    {
        const InputFolder folder;
        run(folder, bytesOf(data, size));
    }
    require(noTemporaryFolderLeft(), "no temporary folder is left");
    return 0;
}

} // namespace orlabrix::fuzz

// The targets' libFuzzer start: the private HOME, made once.
#define ORLABRIX_FUZZ_INITIALIZE()                                                                                     \
  extern "C" int LLVMFuzzerInitialize(int*, char***)                                                                   \
  {                                                                                                                    \
    orlabrix::fuzz::initialize();                                                                                      \
    return 0;                                                                                                          \
  }

namespace orlabrix::fuzz {} // namespace orlabrix::fuzz

#endif // ORLABRIX_FUZZ_FUZZSUPPORT_H
