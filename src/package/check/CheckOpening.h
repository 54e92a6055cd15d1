#ifndef ORLABRIX_PACKAGE_CHECKOPENING_H
#define ORLABRIX_PACKAGE_CHECKOPENING_H

#include "package/read/PackageDiagnosis.h"

#include <QFile>
#include <QString>

namespace orlabrix {

class ZipInput;

namespace detail {

// Whether the file at a path can be a package at all, before any entry is looked at.

// Why the file at path cannot be a package to read; empty when it may be one.
QString unreadablePackage(const QString& path);

// What the file at path is, which ZipInput::OpenZipFile refused.
QString refusedArchiveText(const QString& path);

// Why the file at path is no package that can be opened at all; empty when it is
// one, which archive then holds open.
QString archiveProblem(const QString& path, ZipInput& archive);

// Reads of the open file, for the diagnosis of its records.
ByteReader readerOf(QFile& file);

} // namespace detail

} // namespace orlabrix

#endif // ORLABRIX_PACKAGE_CHECKOPENING_H
