#include "commands/PackageDiagnosis.h"

#include "files/FileSizeLimit.h"
#include "core/Output.h"

#include <orlabrix/PackageCheck.h>

#include <QDir>

#include <algorithm>

namespace orlabrix::cli {

QString familyParametersEntry()
{
    return QString::fromWCharArray(KraZipUtils::FamilyParametersDocument);
}

QString editorVersionEntry()
{
    return QString::fromWCharArray(KraZipUtils::EditorVersionDocument);
}

QString readFailureLine(const QString& package, const KraZipUtils::ReadReport& report, const QString& found,
                        const QString& unread)
{
    using Failure = KraZipUtils::ReadFailure;
    const QString path = quoted(package);
    const QString subject = QString::fromStdWString(report.subject);
    const QString detail = QString::fromStdWString(report.detail);
    const QString text = QString::fromStdWString(KraZipUtils::ReadFailureText(report.failure));
    switch (report.failure) {
    case Failure::PackageMissing:
        return report.subject.empty() ? QStringLiteral("the package path is empty")
                                      : QStringLiteral("%1 does not exist").arg(path);
    case Failure::BrokenLink:
        return QStringLiteral("%1 is a link to nothing").arg(path);
    case Failure::PermissionDenied:
        return QStringLiteral("cannot read %1: %2").arg(path, detail);
    case Failure::PackageInUse:
        return QStringLiteral("cannot read %1: %2").arg(path, text);
    case Failure::PackageIsFolder:
        return QStringLiteral("%1 is a folder, not a package").arg(path);
    case Failure::NotARegularFile:
        return QStringLiteral("%1 is not a regular file").arg(path);
    case Failure::NotAZipArchive:
        return QStringLiteral("%1 is not a zip archive").arg(path);
    case Failure::DamagedPackage:
        return QStringLiteral("%1 is a damaged zip archive").arg(path);
    case Failure::LeadingBytes:
        return QStringLiteral(
                   "%1 has %2 bytes before its zip archive that the archive's offsets leave out (data put "
                   "in front without moving them), so it cannot be opened as it is")
            .arg(path, detail);
    case Failure::BytesBetweenEntries:
        return QStringLiteral(
                   "%1 has %2 bytes between its entries that the archive's offsets leave out (surplus "
                   "data descriptors, or other bytes put in between), so it cannot be opened as it is")
            .arg(path, detail);
    case Failure::SplitArchive:
        return QStringLiteral(
                   "%1 is one part of a split zip archive (one spread over several files), which is not "
                   "supported")
            .arg(path);
    case Failure::ExtraFieldTail:
        return QStringLiteral(
                   "%1 is a zip archive that the zip library refuses: the extra fields of %2 in its "
                   "central directory are followed by %3 bytes that are no extra field")
            .arg(path, quoted(subject), detail);
    case Failure::OtherDirectory:
        return QStringLiteral("%1 is a damaged zip archive: it holds %2").arg(path, text);
    case Failure::NoDocument:
        return QStringLiteral("%1 holds no %2").arg(path, subject);
    case Failure::DataFolderUnknown:
        return QStringLiteral("the application data folder, where the document is extracted, cannot be determined");
    case Failure::DataFolderUnwritable:
        return QStringLiteral("the application data folder %1, where the document is extracted, cannot be written")
            .arg(quoted(QDir::toNativeSeparators(subject)));
    case Failure::DocumentTooLarge:
        return QStringLiteral("%1: %2 is %3 bytes, more than the %4 bytes (%5 MiB) that a document may be")
            .arg(path, subject, detail, QString::number(PackageCheck::MaxDocumentBytes),
                 QString::number(PackageCheck::MaxDocumentBytes >> 20));
    case Failure::FileSizeLimit:
        return QStringLiteral(
                   "%1: %2 is %3 bytes, more than the %4 bytes that the file size limit (ulimit -f) lets "
                   "a file have")
            .arg(path, subject, detail, QString::number(std::max<qint64>(detail::fileSizeLimit(), 0)));
    case Failure::PackageChanged:
        return QStringLiteral("%1 was changed while it was read").arg(path);
    case Failure::NoCategoryGuid:
    case Failure::NoAppInfo:
        return QStringLiteral("%1: %2").arg(path, found);
    default:
        return QStringLiteral("%1: %2").arg(path, unread);
    }
}

} // namespace orlabrix::cli
