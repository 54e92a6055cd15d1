#ifndef ORLABRIX_TESTS_READFAULT_H
#define ORLABRIX_TESTS_READFAULT_H

#include "UpdateFault.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading operations (and updates) that meet a fault: a data folder that fills up or
// cannot be written, a file size limit, a package that changes while it is read.
class ReadFault : public UpdateFault
{
public:
    // The three reading operations, by the name that package_call_child takes.
    static const QStringList operations;

    // A package whose two documents are each about documentBytes long, with filler
    // entries before and after them; its answers depend on the seed.
    struct Version
    {
        QString path;
        QByteArray guid;
        QByteArray familyXml;
        QByteArray appInfo; // the three texts, one a line
    };
    static Version makeVersion(const QString& path, int seed, int documentBytes, int fillerEntries);

    // What package_call_child prints for the operation on the version.
    static QByteArray answer(const QString& operation, const Version& version);
    // The operation called in this process, its answer in the same form; empty for
    // the failure result.
    static QByteArray callHere(const QString& operation, const QString& package);
};

#endif // ORLABRIX_TESTS_READFAULT_H
