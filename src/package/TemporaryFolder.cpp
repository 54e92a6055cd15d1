#include "package/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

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

// What the walk below left, by Qt's means. Qt's recursive removal keeps a folder open
// for every level it descends into, so a process short of file descriptors leaves the
// deeper levels. This one reads each folder whole before it descends: one folder open
// at a time. A link is removed, never followed.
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

// The walk on several threads. Removing a file that the system has written to the
// disk waits for the disk (a file system that discards freed blocks at once waits on
// every removal), so such files go several times faster when several removals wait
// together; but removals in one folder take turns on that folder's lock, and threads
// waiting there only spend time. So each thread keeps to a folder that no other is
// working in while there is one: a folder's files go in large batches, and a thread
// takes a batch of a folder that is not being worked on first.
class TreeRemoval
{
public:
    explicit TreeRemoval(const QString& path) { m_work.push_back({nativePath(path), nullptr, 0, 0}); }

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
            removeEmptyFolder(*folder);
    }

private:
    // More threads than this mostly wait for each other in the file system.
    static constexpr unsigned maxHelpers = 7;
    static constexpr std::size_t batch = 2048;
    // How far back a thread looks for a batch of a folder that nobody works in.
    static constexpr std::size_t lookBack = 64;

    // The files of a folder read, shared by its batches.
    struct Folder
    {
        QByteArray path;
        std::vector<QByteArray> files;
        unsigned working = 0; // threads removing a batch of it
    };

    // A folder to read (no files given), or a batch of a folder read to remove.
    struct Item
    {
        QByteArray folder;
        std::shared_ptr<Folder> files;
        std::size_t from = 0;
        std::size_t to = 0;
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

    // The item to take next: the last one, unless a batch of a folder that no other
    // thread works in lies a little further back.
    std::size_t pick() const
    {
        const std::size_t last = m_work.size() - 1;
        const std::size_t stop = last >= lookBack ? last - lookBack : 0;
        for (std::size_t i = last + 1; i-- > stop;) {
            const Item& item = m_work[i];
            if (!item.files || item.files->working == 0)
                return i;
        }
        return last;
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
            const std::size_t at = pick();
            item = std::move(m_work[at]);
            m_work.erase(m_work.begin() + static_cast<std::ptrdiff_t>(at));
            if (item.files)
                ++item.files->working;
            ++m_busy;
        }
        struct Done
        {
            TreeRemoval& removal;
            const std::shared_ptr<Folder>& files;
            ~Done()
            {
                const std::lock_guard<std::mutex> lock(removal.m_mutex);
                if (files)
                    --files->working;
                --removal.m_busy;
                removal.m_ready.notify_all();
            }
        } done{*this, item.files};

        if (item.files) {
            removeFiles(item.files->path, item.files->files, item.from, item.to);
            return true;
        }
        FolderContent content;
        listFolder(item.folder, content);
        std::vector<Item> found;
        for (const QByteArray& name : content.folders)
            found.push_back({childPath(item.folder, name), nullptr, 0, 0});
        if (!content.files.empty()) {
            auto files = std::make_shared<Folder>();
            files->path = item.folder;
            files->files = std::move(content.files);
            for (std::size_t from = 0; from < files->files.size(); from += batch)
                found.push_back({QByteArray(), files, from, std::min(files->files.size(), from + batch)});
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_folders.push_back(item.folder);
        for (Item& next : found)
            m_work.push_back(std::move(next));
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<Item> m_work;
    std::vector<QByteArray> m_folders; // read, in the order met: every folder after the one holding it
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
