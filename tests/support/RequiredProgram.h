#ifndef ORLABRIX_TESTS_REQUIREDPROGRAM_H
#define ORLABRIX_TESTS_REQUIREDPROGRAM_H

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>

// Skips the current test, saying so, when a program it runs is not on PATH: a machine
// without python3, zip or md5sum lacks a tool, the library has no fault. For use in a
// test body or SetUp, before anything else.
#define ORLABRIX_REQUIRE_PROGRAM(name)                                                  \
    do {                                                                                \
        if (QStandardPaths::findExecutable(QStringLiteral(name)).isEmpty())             \
            GTEST_SKIP() << "needs " name " on PATH, which this machine does not have"; \
    } while (false)

#endif // ORLABRIX_TESTS_REQUIREDPROGRAM_H
