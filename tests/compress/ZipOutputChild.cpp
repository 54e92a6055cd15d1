// One archive written in a process of its own, for tests that preload a fault
// library into it:
//   zip_output_child ARCHIVE [FILE ENTRY]...
// Puts each file under its entry name, closes the archive and prints "complete" or
// "incomplete" as IsComplete tells; exits 0 then, 1 when the archive could not be
// opened or a put failed, 2 on a usage error.
#include <orlabrix/ZipOutput.h>

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0)
        return 2;
    const auto wide = [](const char* text) { return QString::fromLocal8Bit(text).toStdWString(); };
    orlabrix::ZipOutput archive;
    if (!archive.OpenZipFile(wide(argv[1]), orlabrix::ZipOutput::EnZipCreate))
        return 1;
    for (int i = 2; i < argc; i += 2) {
        if (!archive.PutFileEntry(wide(argv[i]), wide(argv[i + 1])))
            return 1;
    }
    archive.CloseZipFile();
    std::puts(archive.IsComplete() ? "complete" : "incomplete");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
