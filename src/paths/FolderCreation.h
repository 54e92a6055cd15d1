#ifndef ORLABRIX_PATHS_FOLDERCREATION_H
#define ORLABRIX_PATHS_FOLDERCREATION_H

class QString;

namespace orlabrix::detail {

// The library's one way of making a folder: nothing happens when anything (a file
// or a folder) already stands at path, otherwise the folder is created with every
// missing parent. Whether the creation worked is not reported; callers that care
// test the path afterwards.
void ensureFolder(const QString& path);

} // namespace orlabrix::detail

#endif // ORLABRIX_PATHS_FOLDERCREATION_H
