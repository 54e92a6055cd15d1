#ifndef ORLABRIX_ZIPOUTPUT_H
#define ORLABRIX_ZIPOUTPUT_H

#include <orlabrix/orlabrixcompress_export.h>

#include <memory>
#include <string>

namespace orlabrix {

// Writes one new zip archive: OpenZipFile, the puts, CloseZipFile. The destructor
// releases an archive that is still open.
class ORLABRIXCOMPRESS_EXPORT ZipOutput
{
public:
    enum EnZipOpenMode {
        EnZipCreate = 0, // start a new, empty archive where no file stands now
    };

    ZipOutput();
    ~ZipOutput();
    ZipOutput(const ZipOutput&) = delete;
    ZipOutput& operator=(const ZipOutput&) = delete;

    bool OpenZipFile(const std::wstring& zipPath, EnZipOpenMode mode);

    // Stores the bytes of the file at filePath under entryName.
    bool PutFileEntry(const std::wstring& filePath, const std::wstring& entryName);

    // Stores the folder at folderPath under entryName with all its content at any
    // depth, each item under entryName + "/" + its path inside the folder.
    bool PutDirEntry(const std::wstring& folderPath, const std::wstring& entryName);

    // Completes the archive on disk.
    void CloseZipFile();

private:
    struct Archive;
    std::unique_ptr<Archive> m_archive;
};

} // namespace orlabrix

#endif // ORLABRIX_ZIPOUTPUT_H
