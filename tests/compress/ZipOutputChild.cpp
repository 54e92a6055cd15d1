// One archive written in a process of its own, for tests that preload a fault
// library into it, give it another time zone or run it as another user:
//   zip_output_child ARCHIVE [PATH ENTRY]...
// Puts each file under its entry name, or each folder with everything in it where the
// entry name ends in "/" (the name without it), closes the archive and prints
// "complete" or "incomplete" as IsComplete tells; exits 0 then. A put that fails is
// said first ("refused: ENTRY") and the archive closed all the same, and the exit
// status is 1, as when the archive could not be opened; 2 on a usage error.
#include <orlabrix/ZipOutput.h>

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0)
        return 2;
    const auto wide = [](const QString& text) { return text.toStdWString(); };
    orlabrix::ZipOutput archive;
    if (!archive.OpenZipFile(wide(QString::fromLocal8Bit(argv[1])), orlabrix::ZipOutput::EnZipCreate))
        return 1;
    bool refused = false;
    for (int i = 2; i < argc && !refused; i += 2) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QString entry = QString::fromLocal8Bit(argv[i + 1]);
        const bool folder = entry.endsWith(QLatin1Char('/'));
        if (folder)
            entry.chop(1);
        if (!(folder ? archive.PutDirEntry(wide(path), wide(entry)) : archive.PutFileEntry(wide(path), wide(entry)))) {
            std::printf("refused: %s\n", argv[i + 1]);
            refused = true;
        }
    }
    archive.CloseZipFile();
    std::puts(archive.IsComplete() ? "complete" : "incomplete");
    return std::fflush(stdout) == 0 && !refused ? 0 : 1;
}
