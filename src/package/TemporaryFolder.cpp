#include "package/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orlabrix::detail {

namespace {

bool isFolder(const QFileInfo& entry)
{
    return entry.isDir() && !entry.isSymLink();
}

void removeFile(const QFileInfo& entry)
{
    if (!QFile::remove(entry.filePath())) {
        QFile::setPermissions(entry.filePath(), entry.permissions() | QFileDevice::WriteOwner);
        QFile::remove(entry.filePath());
    }
}

QFileInfoList listed(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::NoSort);
}

// Qt's recursive removal keeps a folder open for every level it descends into, so a
// process short of file descriptors leaves the deeper levels. This one reads each
// folder whole before it descends: one folder open at a time. A link is removed,
// never followed.
void removeOneFolderAtATime(const QString& path)
{
    for (const QFileInfo& entry : listed(path)) {
        if (isFolder(entry))
            removeOneFolderAtATime(entry.filePath());
        else
            removeFile(entry);
    }
    QDir().rmdir(path);
}

// The same walk on several threads. Removing a file mostly waits for the file system
// (one that discards freed blocks at once waits for the disk each time), so a tree of
// many files goes several times faster when several removals wait together. Each
// folder is read whole before anything in it goes, one folder open per thread; its
// files go in batches that any thread takes; the folders go last, deepest first.
class TreeRemoval
{
public:
    explicit TreeRemoval(const QString& path) { m_work.push_back({path, {}}); }

    void run()
    {
        std::vector<std::thread> helpers;
        try {
            // Only a tree of more than a few files is worth the threads.
            if (takeOne() && m_work.size() > 1) {
                const unsigned count = std::min(maxHelpers, std::max(2u, std::thread::hardware_concurrency()) - 1);
                helpers.reserve(count);
                for (unsigned i = 0; i < count; ++i)
                    helpers.emplace_back([this] { work(); });
            }
        } catch (const std::exception&) {
            // Fewer threads, or none: this one does the rest.
        }
        work();
        for (std::thread& helper : helpers)
            helper.join();
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
            QDir().rmdir(*folder);
    }

private:
    static constexpr unsigned maxHelpers = 7;
    static constexpr int batch = 256;

    // A folder to read (no files given), or files of a folder read to remove.
    struct Item
    {
        QString folder;
        QFileInfoList files;
    };

    void work()
    {
        try {
            while (takeOne()) {
            }
        } catch (const std::exception&) {
            // What is left stays for the walk that follows on failure.
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
            m_ready.notify_all();
        }
    }

    // Does one piece of work; false when there is none left and none being done.
    bool takeOne()
    {
        Item item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [this] { return m_failed || !m_work.empty() || m_busy == 0; });
            if (m_failed || m_work.empty())
                return false;
            item = std::move(m_work.back());
            m_work.pop_back();
            ++m_busy;
        }
        struct Done
        {
            TreeRemoval& removal;
            ~Done()
            {
                const std::lock_guard<std::mutex> lock(removal.m_mutex);
                --removal.m_busy;
                removal.m_ready.notify_all();
            }
        } done{*this};

        if (!item.files.isEmpty()) {
            for (const QFileInfo& file : item.files)
                removeFile(file);
            return true;
        }
        std::vector<Item> found;
        Item files;
        for (const QFileInfo& entry : listed(item.folder)) {
            if (isFolder(entry)) {
                found.push_back({entry.filePath(), {}});
                continue;
            }
            files.files.push_back(entry);
            if (files.files.size() == batch) {
                found.push_back(std::move(files));
                files = Item();
            }
        }
        if (!files.files.isEmpty())
            found.push_back(std::move(files));
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_folders.push_back(item.folder);
        for (Item& next : found)
            m_work.push_back(std::move(next));
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<Item> m_work;
    std::vector<QString> m_folders; // read, in the order met: every folder after the one holding it
    unsigned m_busy = 0;
    bool m_failed = false;
};

} // namespace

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
        // A link put in the folder's place goes as a link; what it names stays.
        if (QFileInfo(path).isSymLink()) {
            QFile::remove(path);
            return;
        }
        TreeRemoval(path).run();
        if (QFileInfo::exists(path))
            removeOneFolderAtATime(path);
    } catch (const std::exception&) {
        // The folder stays; nothing more can be done about it here.
    }
}

} // namespace orlabrix::detail
