#include "UnreachableNames.h"

#include "Output.h"

#include <QFile>
#include <QRegularExpression>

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
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

} // namespace

QStringList unreachableNamesBelow(const QString& folder, const QStringList& patterns)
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

    QStringList found;
    // Folders still to read, rather than recursion: a tree may be deep. Below a folder
    // of such a name, every path is out of reach.
    struct Pending
    {
        QByteArray path;
        QString shown;
        bool reachable;
    };
    std::vector<Pending> pending{{QFile::encodeName(folder), folder, true}};
    while (!pending.empty()) {
        const Pending at = std::move(pending.back());
        pending.pop_back();
        const int fd = ::open(at.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // Qt's walk does not enter it either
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
            const bool reachable = at.reachable && isDecodable(name);
            const QString shown =
                at.shown + QLatin1Char('/') + (isDecodable(name) ? QFile::decodeName(name) : withBytesEscaped(name));
            if (isFolder)
                pending.push_back({at.path + '/' + name, shown, reachable});
            else if (!reachable && matches(name))
                found += shown;
        }
        ::closedir(dir);
    }
    found.sort();
    return found;
}

} // namespace orlabrix::cli
