// A client of the zip component alone: tells whether an archive holds an entry, and
// fails where a raised cancellation flag does not stop the reading of the archive.
//   zip-client ARCHIVE ENTRY
#include <orlabrix/Cancellation.h>
#include <orlabrix/ZipInput.h>

#include <atomic>
#include <cstdint>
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
    const std::atomic<bool> stop{true};
    orlabrix::Cancellation::SetCancellationFlag(&stop);
    std::uint64_t failed = 0;
    const orlabrix::ZipInput::EnEntryCheck stopped = archive.VerifyAllEntries(failed);
    orlabrix::Cancellation::SetCancellationFlag(nullptr);
    archive.CloseZipFile();
    if (stopped != orlabrix::ZipInput::EnEntryStopped) {
        std::fprintf(stderr, "zip-client: the raised flag did not stop the reading of %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", found ? "found" : "missing");
    return found ? EXIT_SUCCESS : EXIT_FAILURE;
}
