#ifndef ORLABRIX_PATHS_FOLDERWALK_H
#define ORLABRIX_PATHS_FOLDERWALK_H

class QString;

namespace orlabrix::detail {

// The walk behind DeleteFolder and ClearFolder, one per platform. A folder is listed
// once, in the order the file system gives, and its entries that are not hidden or
// system entries are removed in that order: files one by one, folders whole, links as
// links. The walk stops at the first file that cannot be removed, or folder that
// cannot be read, and reports it as false; nothing removed before it comes back.
//
// A path that ends in "/", "//" or "/." names what it names without that ending: the
// system would follow a link spelled so, and a link is never followed here.

// Removes the folder at path with everything in it that is not hidden; the emptied
// folder goes too. A link at path is removed as a link.
bool deleteFolder(const QString& path);

// Removes everything in the folder at path that is not hidden; the folder stays. A link
// at path is taken for the folder it names; links inside are removed as links.
bool clearFolder(const QString& path);

} // namespace orlabrix::detail

#endif // ORLABRIX_PATHS_FOLDERWALK_H
