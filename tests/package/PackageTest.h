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

    // A package packed by Info-ZIP's zip from source (the sample package's folder
    // by default) at a fresh path in the sandbox.
    static QString infoZipPackage(const QString& source = sampleFolder());
    static QString sampleFolder();
    // A stored package of 40 MiB of random data, then the entries given (of text),
    // large enough for the commands to show their progress on a terminal.
    static QString largePackage(const QVector<orlabrix::test::ZipEntry>& entries);
    // Runs the command line under script(1), so that it has a terminal; its output
    // (standard error included). Skips the test where script(1) is missing.
    static bool runOnTerminal(const QString& command, QByteArray& output);

    // Fails the test when a braced-UUID folder is left in folder.
    static void expectNoTemporaryFolder(const QString& folder = appDataFolder());
};

extern const QString familyParametersEntry;
extern const QString editorVersionEntry;

#endif // ORLABRIX_TESTS_PACKAGETEST_H
