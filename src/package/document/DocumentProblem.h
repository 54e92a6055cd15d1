#ifndef ORLABRIX_PACKAGE_DOCUMENTPROBLEM_H
#define ORLABRIX_PACKAGE_DOCUMENTPROBLEM_H

#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace orlabrix::detail {

// Why the document on device is not well-formed XML, as the reading operations read
// it: "line L, column C: what"; empty when it is. Nothing when stopAsked, asked now
// and then, said to stop before the end.
std::optional<QString> documentProblem(QIODevice& device, const std::function<bool()>& stopAsked);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_DOCUMENTPROBLEM_H
