#include "package/TemporaryFolder.h"

#include <QDir>

#include <exception>
#include <utility>

namespace orlabrix::detail {

TemporaryFolder::TemporaryFolder(QString path) : m_path(std::move(path)) {}

TemporaryFolder::~TemporaryFolder()
{
    remove();
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept : m_path(std::exchange(other.m_path, QString()))
{
}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept
{
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, QString());
    }
    return *this;
}

void TemporaryFolder::remove() noexcept
{
    if (m_path.isEmpty())
        return;
    const QString path = std::exchange(m_path, QString());
    try {
        QDir(path).removeRecursively();
    } catch (const std::exception&) {
        // The folder stays; nothing more can be done about it here.
    }
}

} // namespace orlabrix::detail
