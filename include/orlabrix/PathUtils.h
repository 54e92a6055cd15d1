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

/// \brief The per-user folder layout of the component library client, the paths under
/// which it stores downloads and working copies, and small file-system chores.
///
/// Every path crosses this interface, and the package operations of KraZipUtils and
/// the archive classes, as a std::wstring. Paths built here use "/" as their only
/// separator; arguments are used exactly as given, never normalised; a relative path
/// is taken from the process's current directory.
///
/// On Linux a std::wstring holds one Unicode code point per wchar_t (UTF-32), and the
/// file name's bytes are those code points in Qt's file-name encoding, the locale's:
/// UTF-8 under a UTF-8 locale and under the C locale. A name on disk whose bytes are
/// not valid in that encoding cannot be given as a path, but DeleteFolder and
/// ClearFolder still remove it when it lies inside their tree. On Windows the wchar_t
/// units are the UTF-16 name itself.
///
/// Failures are reported by the result alone: false, or an empty path.
class ORLABRIXTOOLS_EXPORT PathUtils
{
public:
    // --- File-system operations ------------------------------------------------

    /// \brief Whether anything stands at path.
    /// \return true when a file or a folder exists at path (a link counts by what it
    ///         names); false when nothing is there, and for an empty path.
    /// \ondisk Only looks.
    static bool Exists(const std::wstring& path);

    /// \brief Creates the folder at path with all its missing parents.
    /// \ondisk Creates the folder and its parents unless something (a file or a
    ///         folder) already stands at path, which is left as it is.
    /// \return true unless the creation threw; false for an empty path.
    /// \onfailure A folder that could not be made still gives true: whether the
    ///         folder now exists is for Exists to say.
    static bool EnsureFolderExists(const std::wstring& path);

    /// \brief Removes the file at path.
    /// \ondisk Removes the file; a folder at path is left alone.
    /// \return true, also for an empty path and a missing file.
    /// \onfailure Still true when the file could not be removed.
    static bool DeleteFile(const std::wstring& path);

    /// \brief Removes the folder at path with everything in it that is not hidden.
    ///
    /// \ondisk Removes everything below path that is not hidden (a name starting
    /// with ".") or a system entry (a pipe, socket, device or dangling link), then the
    /// folder itself unless hidden entries remain in it. Entries go in the order the
    /// file system lists them, sub-folders whole; any name the file system holds is
    /// removed, UTF-8 or not.
    /// \return true when everything that was to go has gone (also when the folder
    /// itself stays for its hidden entries), and for a path at which there is nothing
    /// or a file (which stays).
    /// \onfailure false as soon as one file in the tree cannot be removed, or a
    /// folder in it cannot be read (and so is not known to be empty): what was
    /// removed before stays removed, what comes after is not touched, and no folder
    /// above it goes.
    ///
    /// A link is never followed. Links inside the tree are removed as links; so is a
    /// link given as path, however it is spelled: "link", "link/", "link//" and
    /// "link/." all remove the link and leave what it points at untouched. A path whose
    /// last component is ".." ("link/..", "a/b/../") is refused with false and nothing
    /// removed: through a link it would name the folder above the link's target.
    static bool DeleteFolder(const std::wstring& path);

    /// \brief Empties the folder at path as DeleteFolder would, keeping the folder.
    /// \ondisk As DeleteFolder, but the folder at path itself always stays. A link
    ///         given as path, in any of those spellings, is taken for the folder it
    ///         names, whose entries are removed; links inside it are removed as links,
    ///         not followed.
    /// \return As DeleteFolder.
    /// \onfailure As DeleteFolder.
    static bool ClearFolder(const std::wstring& path);

    // --- Folder locations ------------------------------------------------------

    /// \brief The hosting application's local data folder, named after the
    /// application's organisation and name (QCoreApplication).
    ///
    /// On Linux it is $XDG_DATA_HOME/ORG/APP, or ~/.local/share/ORG/APP when that
    /// variable is unset, empty or relative (the XDG rules ignore a relative value);
    /// without an absolute HOME to fall back on, the folder is unknown rather than
    /// placed at the root. The package reading operations of KraZipUtils make their
    /// temporary folders below it.
    /// \return The folder's path, computed once and then kept for the life of the
    ///         library.
    /// \ondisk Never creates the folder.
    /// \onfailure Empty while the folder cannot be determined; the next call asks
    ///         again.
    static std::wstring GetAppDataLocalAppFolderPath();

    // --- Download and editing paths --------------------------------------------

    /// \brief Where a downloaded component file goes.
    /// \return {component cache}/firstFolder/secondFolder/fileName plus the extension
    ///         (a "." put before it when it has none) unless the path already ends
    ///         with it.
    /// \ondisk Makes the component cache folder
    ///         ($XDG_CONFIG_HOME/Mirava/Brix/Components on Linux) with its parents,
    ///         once for the life of the library. Every call creates the file's folder
    ///         and removes a file already standing at the path (a folder there stays).
    /// \onfailure Empty, touching nothing, when the cache folder is unknown.
    static std::wstring GetComponentDownloadFilePath(std::wstring firstFolder, std::wstring secondFolder,
                                                     std::wstring fileName, std::wstring extension);
    /// \brief Where a component's XML companion goes.
    /// \return The same path as GetComponentDownloadFilePath.
    /// \ondisk The same effects.
    /// \onfailure The same: empty when the cache folder is unknown.
    static std::wstring GetComponentXmlDownloadFilePath(std::wstring firstFolder, std::wstring secondFolder,
                                                        std::wstring fileName, std::wstring extension);
    /// \brief Where a downloaded thumbnail goes.
    /// \return {thumbnail cache}/{MD5 of thumbnailKey's UTF-8 bytes}{extension}, a "."
    ///         put before the extension when it has none.
    /// \ondisk Makes the thumbnail cache folder
    ///         ($XDG_CONFIG_HOME/Mirava/Brix/Thumbnails on Linux) with its parents,
    ///         once for the life of the library; no file is created or removed.
    /// \onfailure Empty when the cache folder is unknown.
    static std::wstring GetThumbnailDownloadFilePath(std::wstring thumbnailKey, std::wstring extension);

    /// \brief The editing folder of one component of a project.
    /// \return {editing folder}/project/component/number, number in decimal.
    /// \ondisk Makes the editing folder
    ///         ($XDG_CONFIG_HOME/Mirava/Brix/EditingComponent on Linux) with its
    ///         parents, once for the life of the library; the returned folder itself
    ///         is not created.
    /// \onfailure Empty when project or component is empty, or the editing folder
    ///         is unknown.
    static std::wstring GetProjectComponentEditingFolderPath(const std::wstring& project, const std::wstring& component,
                                                             const int& number);
    /// \brief A fresh place for a working copy of a component's file.
    /// \return {project editing folder}/{new braced UUID}/fileName plus the extension
    ///         unless the path already ends with it, where the project editing folder
    ///         is GetProjectComponentEditingFolderPath's.
    /// \ondisk Creates the UUID folder with its parents, a new one on every call.
    /// \onfailure Empty, creating nothing, where GetProjectComponentEditingFolderPath
    ///         is empty.
    static std::wstring GetProjectComponentEditingComponentFilePath(const std::wstring& project,
                                                                    const std::wstring& component, const int& number,
                                                                    const std::wstring& fileName,
                                                                    const std::wstring& extension);
    /// \brief Where the legend thumbnail of a component being edited goes.
    /// \return {project editing folder}/fileName{extension}, the extension always
    ///         appended (a "." put before it when it has none).
    /// \ondisk Creates nothing but the editing folder, as
    ///         GetProjectComponentEditingFolderPath does.
    /// \onfailure Empty where GetProjectComponentEditingFolderPath is empty.
    static std::wstring GetProjectComponentEditingLegendThumbnailFilePath(const std::wstring& project,
                                                                          const std::wstring& component,
                                                                          const int& number,
                                                                          const std::wstring& fileName,
                                                                          const std::wstring& extension);

#if defined(_WIN32) || defined(ORLABRIX_DELETEFILE_WAS_DEFINED)
    static bool DeleteFileW(const std::wstring& path)
    {
        return DeleteFile(path);
    }
    static bool DeleteFileA(const std::wstring& path)
    {
        return DeleteFile(path);
    }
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
