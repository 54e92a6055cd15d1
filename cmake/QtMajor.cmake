# The Qt the whole tree builds against: ORLABRIX_QT_MAJOR is 5 (the default) or 6.
# ORLABRIX_QT names the package (Qt5, Qt6) for the targets and find_package calls
# below it; ORLABRIX_QT_CODECS is what QTextCodec needs beyond Qt Core (Qt5Compat on
# Qt 6, nothing on Qt 5).
set(ORLABRIX_QT_MAJOR 5 CACHE STRING "The Qt major version to build against: 5 or 6")
set_property(CACHE ORLABRIX_QT_MAJOR PROPERTY STRINGS 5 6)

if(ORLABRIX_QT_MAJOR STREQUAL "5")
  # 5.15: the XML reader's limit on what one entity reference expands into.
  set(ORLABRIX_QT_MINIMUM 5.15)
  set(_orlabrix_qt_extra)
  set(_orlabrix_qt_debian "qtbase5-dev (scripts/setup)")
elseif(ORLABRIX_QT_MAJOR STREQUAL "6")
  # The oldest Qt 6 this tree is built and tested with.
  set(ORLABRIX_QT_MINIMUM 6.4)
  set(_orlabrix_qt_extra Core5Compat)
  set(_orlabrix_qt_debian "qt6-base-dev and qt6-5compat-dev (scripts/setup --qt6)")
else()
  message(FATAL_ERROR "ORLABRIX_QT_MAJOR is '${ORLABRIX_QT_MAJOR}': it must be 5 or 6.")
endif()

set(ORLABRIX_QT Qt${ORLABRIX_QT_MAJOR})
find_package(${ORLABRIX_QT} ${ORLABRIX_QT_MINIMUM} COMPONENTS Core Gui ${_orlabrix_qt_extra})
if(NOT ${ORLABRIX_QT}_FOUND)
  string(REPLACE ";" ", " _orlabrix_qt_modules "Core;Gui;${_orlabrix_qt_extra}")
  message(FATAL_ERROR
    "No Qt ${ORLABRIX_QT_MINIMUM} or later with ${_orlabrix_qt_modules} was found for ORLABRIX_QT_MAJOR=${ORLABRIX_QT_MAJOR}. "
    "On Debian, install ${_orlabrix_qt_debian}; elsewhere, point CMAKE_PREFIX_PATH at such a Qt.")
endif()
set(ORLABRIX_QT_VERSION ${${ORLABRIX_QT}_VERSION})
list(TRANSFORM _orlabrix_qt_extra PREPEND ${ORLABRIX_QT}:: OUTPUT_VARIABLE ORLABRIX_QT_CODECS)
unset(_orlabrix_qt_extra)
unset(_orlabrix_qt_debian)
unset(_orlabrix_qt_modules)
message(STATUS "OrlaBrixTools: building against Qt ${ORLABRIX_QT_VERSION}")
