#ifndef ORLABRIX_FILES_TEMPORARYFOLDER_H
#define ORLABRIX_FILES_TEMPORARYFOLDER_H

#include <QByteArray>
#include <QString>

#include <vector>

namespace orlabrix::detail {

// Owns a temporary folder: from the moment it is given a path, the folder is
// removed with everything in it when the guard goes away, on every way out of the
// scope, exceptions included. Moving hands the duty on.
class TemporaryFolder
{
public:
    TemporaryFolder() = default;
    explicit TemporaryFolder(QString path);
    ~TemporaryFolder();
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const QString& path() const { return m_path; }

    // Removes the folder now (once); whether that worked is not reported.
    void remove() noexcept;

private:
    QString m_path;
};

// The platform's part of the removal. Paths and names are in the platform's own form
// (the bytes the file system holds, on Unix), so that a name that is no valid text
// still goes.
struct FolderContent
{
    std::vector<QByteArray> files; // links among them: they go as links
    std::vector<QByteArray> folders;
};
QByteArray nativePath(const QString& path);
QByteArray childPath(const QByteArray& folder, const QByteArray& name);
// False when the folder cannot be read (then nothing is listed).
bool listFolder(const QByteArray& folder, FolderContent& content);
// Removes names from folder; what cannot go stays.
void removeFiles(const QByteArray& folder, const std::vector<QByteArray>& names);
void removeEmptyFolder(const QByteArray& folder);

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_TEMPORARYFOLDER_H
