#ifndef ORLABRIX_TESTS_REQUIREDPROGRAM_H
#define ORLABRIX_TESTS_REQUIREDPROGRAM_H

#include "support/HostProgram.h"

#include <gtest/gtest.h>

#include <QString>

// Skips the current test, saying so, when a program it runs is not on PATH (under
// wine, not on the host's PATH either): a machine without python3, zip or md5sum
// lacks a tool, the library has no fault. For use in a test body or SetUp, before
// anything else.
#define ORLABRIX_REQUIRE_PROGRAM(name)                                                                                 \
  do {                                                                                                                 \
    if (!orlabrix::test::programAvailable(QStringLiteral(name)))                                                       \
      GTEST_SKIP() << "needs " name " on PATH, which this machine does not have";                                      \
  } while (false)

// Skips the current test under Windows with the reason: links, which QFile::link
// makes as shell shortcuts on Windows and wine does not make as symbolic links, say.
#if defined(Q_OS_WIN)
#  define ORLABRIX_SKIP_ON_WINDOWS(why) GTEST_SKIP() << why
#else
#  define ORLABRIX_SKIP_ON_WINDOWS(why) static_cast<void>(0)
#endif

// The reason for every test that needs a symbolic link.
#define ORLABRIX_NO_LINKS_UNDER_WINE                                                                                   \
  "needs a symbolic link: QFile::link makes a shell shortcut on Windows, and wine makes no symbolic links"

#endif // ORLABRIX_TESTS_REQUIREDPROGRAM_H
