#ifndef ORLABRIX_TESTS_REQUIREDPROGRAM_H
#define ORLABRIX_TESTS_REQUIREDPROGRAM_H

#include "support/HostProgram.h"

#include <gtest/gtest.h>

#include <QString>

// Skips the current test, saying so, when a program it runs is not on PATH (under
// wine, not on the host's PATH either): a machine without python3, zip or md5sum
// lacks a tool, the library has no fault. For use in a test body or SetUp, before
// anything else.
#define ORLABRIX_REQUIRE_PROGRAM(name)                                                  \
    do {                                                                                \
        if (!orlabrix::test::programAvailable(QStringLiteral(name)))                    \
            GTEST_SKIP() << "needs " name " on PATH, which this machine does not have"; \
    } while (false)

#endif // ORLABRIX_TESTS_REQUIREDPROGRAM_H
