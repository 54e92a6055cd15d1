#ifndef ORLABRIX_PACKAGE_TEMPORARYFOLDER_H
#define ORLABRIX_PACKAGE_TEMPORARYFOLDER_H

#include <QString>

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

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_TEMPORARYFOLDER_H
