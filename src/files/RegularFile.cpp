/*
 * Opens Qt resources itself and hands other names to the platform's openRegularSystemFile, with
 * the cause of a failure reported through one reference.
 */
#include "files/RegularFile.h"

#include <QFileInfo>
#include <QLatin1Char>

namespace orlabrix::detail {

bool openRegularFile(QFile& file, OpenFailure* why)
{
    // Takes the cause when the caller passes no why, so the code below needs no null checks.
    OpenFailure unasked = OpenFailure::None;
    OpenFailure& cause = why ? *why : unasked;
    cause = OpenFailure::None;
    // Qt's resources live in memory and never wait; some are folders.
    if (file.fileName().startsWith(QLatin1Char(':'))) {
        const QFileInfo resource(file);
        if (resource.isFile() && file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return true;
        // Other here means the resource is a file but its open failed.
        cause = !resource.exists()  ? OpenFailure::Missing
                : resource.isFile() ? OpenFailure::Other
                                    : OpenFailure::NotRegular;
        return false;
    }
    return openRegularSystemFile(file, cause);
}

} // namespace orlabrix::detail
