#ifndef ORLABRIX_TESTS_PACKAGETEST_H
#define ORLABRIX_TESTS_PACKAGETEST_H

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

// Packages written by Python's zipfile into the sandbox, and the check that no
// temporary extraction folder is left in the application local data folder.
class PackageTest : public ::testing::Test
{
protected:
    void TearDown() override;

    static QString appDataFolder();
    static QString dataFile(const char* name);

    // A package holding entries, at a fresh path in the sandbox.
    static QString package(const QVector<orlabrix::test::ZipEntry>& entries);
    // A package whose only file entry is entryName with these bytes.
    static QString packageWith(const QString& entryName, const QByteArray& bytes);

    // Fails the test when a braced-UUID folder is left in folder.
    static void expectNoTemporaryFolder(const QString& folder = appDataFolder());
};

extern const QString familyParametersEntry;
extern const QString editorVersionEntry;

#endif // ORLABRIX_TESTS_PACKAGETEST_H
