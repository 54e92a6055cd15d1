#ifndef ORLABRIX_PATHUTILS_H
#define ORLABRIX_PATHUTILS_H

#include <orlabrix/orlabrixtools_export.h>

#include <string>

// <windows.h> renames DeleteFile to DeleteFileW or DeleteFileA. Declare our own name
// untouched, and forward the renamed spellings so that a call compiled after
// <windows.h> still reaches PathUtils::DeleteFile.
#if defined(DeleteFile)
#  define ORLABRIX_DELETEFILE_WAS_DEFINED
#  pragma push_macro("DeleteFile")
#  undef DeleteFile
#endif

namespace orlabrix {

// The per-user folder layout of the component library client, the paths under which
// it stores downloads and working copies, and small file-system chores.
//
// Every path crosses this interface as a std::wstring. Paths built here use "/" as
// their only separator; arguments are used exactly as given, never normalised.
class ORLABRIXTOOLS_EXPORT PathUtils
{
public:
    // --- File-system operations ------------------------------------------------

    // true when a file or a folder exists at path; false for an empty path.
    static bool Exists(const std::wstring& path);

    // Creates the folder with all missing parents unless something (a file or a
    // folder) is already there. true unless the creation threw; false for an empty
    // path. Whether the folder now exists is for Exists to say.
    static bool EnsureFolderExists(const std::wstring& path);

    // Removes the file at path. true for an empty path, a missing file, and even
    // when the file could not be removed or names a folder (which is left alone).
    static bool DeleteFile(const std::wstring& path);

    // Removes the folder and everything in it that is not hidden (a name starting with
    // ".") or a system entry (a pipe, socket, device or dangling link). Entries go in
    // the order the file system lists them, sub-folders whole; any name the file
    // system holds is removed, UTF-8 or not. false as soon as one file in the tree
    // cannot be removed, or a folder in it cannot be read (and so is not known to be
    // empty): what was removed before stays removed, what comes after is not touched,
    // and no folder above it goes. The folder itself stays when hidden
    // entries remain in it, and the result is still true. true for a path at which
    // there is nothing or a file (which stays).
    //
    // A link is never followed. Links inside the tree are removed as links; so is a
    // link given as path, however it is spelled: "link", "link/", "link//" and
    // "link/." all remove the link and leave what it points at untouched. A path whose
    // last component is ".." ("link/..", "a/b/../") is refused with false and nothing
    // removed: through a link it would name the folder above the link's target.
    static bool DeleteFolder(const std::wstring& path);

    // As DeleteFolder, but the folder at path itself always stays. A link given as
    // path, in any of those spellings, is taken for the folder it names, whose entries
    // are removed; links inside it are removed as links, not followed.
    static bool ClearFolder(const std::wstring& path);

    // --- Folder locations ------------------------------------------------------

    // The hosting application's local data folder (named after the application's
    // organisation and name); computed once, never created here. Empty while it
    // cannot be determined, and asked for again on the next call. On Linux it is
    // $XDG_DATA_HOME/ORG/APP, or ~/.local/share/ORG/APP when that variable is unset,
    // empty or relative (the XDG rules ignore a relative value); without an absolute
    // HOME to fall back on, the folder is unknown rather than placed at the root.
    static std::wstring GetAppDataLocalAppFolderPath();

    // --- Download and editing paths --------------------------------------------

    // <component cache>/firstFolder/secondFolder/fileName plus the extension unless
    // the path already ends with it. Creates the file's folder and removes a file
    // already standing at the path. Empty when the cache folder is unknown.
    static std::wstring GetComponentDownloadFilePath(std::wstring firstFolder, std::wstring secondFolder,
                                                     std::wstring fileName, std::wstring extension);
    // The same path, with the same effects, for a component's XML companion.
    static std::wstring GetComponentXmlDownloadFilePath(std::wstring firstFolder, std::wstring secondFolder,
                                                        std::wstring fileName, std::wstring extension);
    // <thumbnail cache>/<MD5 of thumbnailKey><extension>. Touches no file.
    static std::wstring GetThumbnailDownloadFilePath(std::wstring thumbnailKey, std::wstring extension);

    // <editing folder>/project/component/number; empty when project or component is.
    static std::wstring GetProjectComponentEditingFolderPath(const std::wstring& project,
                                                             const std::wstring& component,
                                                             const int& number);
    // <project editing folder>/<new braced UUID>/fileName plus the extension unless
    // already there; creates the UUID folder, a new one on every call.
    static std::wstring GetProjectComponentEditingComponentFilePath(const std::wstring& project,
                                                                    const std::wstring& component,
                                                                    const int& number,
                                                                    const std::wstring& fileName,
                                                                    const std::wstring& extension);
    // <project editing folder>/fileName<extension>, the extension always appended.
    static std::wstring GetProjectComponentEditingLegendThumbnailFilePath(const std::wstring& project,
                                                                          const std::wstring& component,
                                                                          const int& number,
                                                                          const std::wstring& fileName,
                                                                          const std::wstring& extension);

#if defined(_WIN32) || defined(ORLABRIX_DELETEFILE_WAS_DEFINED)
    static bool DeleteFileW(const std::wstring& path) { return DeleteFile(path); }
    static bool DeleteFileA(const std::wstring& path) { return DeleteFile(path); }
#endif

private:
    // The library's own tests reach the private getters through this.
    friend struct PathUtilsTestAccess;

    // The generic configuration folder: $XDG_CONFIG_HOME, or ~/.config, on Linux, by
    // the same rules as the application data folder; the user's local application
    // data folder on Windows. Empty while unknown.
    static std::wstring GetAppDataLocalFolderPath();
    // The cache folders below it, made with their parents by the call that first
    // finds the base. Empty, and nothing made, while the base is unknown.
    static std::wstring GetComponentCacheFolderPath();
    static std::wstring GetThumbnailCacheFolderPath();
    static std::wstring GetComponentEditingFolderPath();

    // Filled once by the getter of the same name, never changed afterwards.
    static std::wstring s_appDataLocalFolderPath;
    static std::wstring s_appDataLocalAppFolderPath;
    static std::wstring s_componentCacheFolderPath;
    static std::wstring s_thumbnailCacheFolderPath;
    static std::wstring s_componentEditingFolderPath;
};

} // namespace orlabrix

#if defined(ORLABRIX_DELETEFILE_WAS_DEFINED)
#  pragma pop_macro("DeleteFile")
#  undef ORLABRIX_DELETEFILE_WAS_DEFINED
#endif

#endif // ORLABRIX_PATHUTILS_H
