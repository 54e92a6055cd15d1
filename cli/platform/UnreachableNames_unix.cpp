/*
 * Walks a folder tree on raw bytes, so that it meets names a QString cannot carry, and gathers the
 * matching files whose paths do not survive decoding. Folders wait on a stack, each with a flag
 * telling whether its path can still be reached; reading one pushes its subfolders and adds its
 * own files. A folder that cannot be opened is skipped silently, so an empty result does not prove
 * that everything was read.
 */
#include "platform/UnreachableNames.h"

#include "core/Output.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlabrix::cli {

namespace {

bool isDecodable(const QByteArray& name)
{
    // Bytes that the locale cannot decode come back changed from the round trip, so the comparison
    // fails for them.
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

} // namespace

std::vector<UnreachableName> unreachableNamesBelow(const QByteArray& folder, const QString& shownFolder,
                                                   const QStringList& patterns, bool folderReachable)
{
    std::vector<QRegularExpression> matchers;
    for (const QString& pattern : patterns)
        matchers.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
    const auto matches = [&](const QByteArray& name) {
        const QString text = QFile::decodeName(name);
        for (const QRegularExpression& matcher : matchers) {
            if (matcher.match(text).hasMatch())
                return true;
        }
        return false;
    };

    std::vector<UnreachableName> found;
    // Folders still to read, rather than recursion: a tree may be deep. Below a folder
    // of such a name, every path is out of reach.
    struct Pending
    {
        QByteArray path;
        QString shown;
        bool reachable;
    };
    // "d/" as given: its files are "d/x.zip", as Qt's walk names them.
    QByteArray top = folder;
    QString shownTop = shownFolder;
    // Both spellings lose their slashes in step, "d//" becoming "d"; a lone "/" stays, since an
    // empty path opens nothing.
    while (top.size() > 1 && top.endsWith('/') && shownTop.endsWith(QLatin1Char('/'))) {
        top.chop(1);
        shownTop.chop(1);
    }
    std::vector<Pending> pending{{top, shownTop, folderReachable}};
    while (!pending.empty()) {
        // Moved out before the pop, because the pushes below may reallocate the vector.
        const Pending at = std::move(pending.back());
        pending.pop_back();
        const int fd = ::open(at.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // Qt's walk does not enter it either
        // On success the stream owns fd, and closedir closes it; only a failure leaves it to be
        // closed here.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info;
                isFolder = ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
            }
            // Once false, it stays false all the way down: below a folder named "a\xFF", even
            // "b.zip" is listed.
            const bool reachable = at.reachable && isDecodable(name);
            const QString shown =
                at.shown + QLatin1Char('/') + (isDecodable(name) ? QFile::decodeName(name) : withBytesEscaped(name));
            if (isFolder)
                pending.push_back({at.path + '/' + name, shown, reachable});
            else if (!reachable && matches(name))
                found.push_back({shown, at.path + '/' + name});
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end(),
              [](const UnreachableName& a, const UnreachableName& b) { return a.shown < b.shown; });
    return found;
}

bool isFolderAt(const QByteArray& path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace orlabrix::cli
