// A client of the zip component alone: tells whether an archive holds an entry.
//   zip-client ARCHIVE ENTRY
#include <orlabrix/ZipInput.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zip-client ARCHIVE ENTRY\n");
        return 2;
    }
    const auto wide = [](const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); };
    orlabrix::ZipInput archive;
    if (!archive.OpenZipFile(wide(argv[1]))) {
        std::fprintf(stderr, "zip-client: cannot open %s\n", argv[1]);
        return 1;
    }
    const bool found = archive.GoToEntry(wide(argv[2]), false);
    archive.CloseZipFile();
    std::printf("%s\n", found ? "found" : "missing");
    return found ? EXIT_SUCCESS : EXIT_FAILURE;
}
