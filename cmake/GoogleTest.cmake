# GoogleTest for the tests: Debian's prebuilt library (libgtest-dev), or,
# when VELMORA_GTEST_SOURCE names GoogleTest's sources (Debian's googletest
# package puts them in /usr/src/googletest), built here with the project's own
# compiler, standard library and target system. The prebuilt library fits
# only GCC or Clang with libstdc++ on the build machine; a libc++ build or a
# cross build needs its own.
set(VELMORA_GTEST_SOURCE "" CACHE PATH
    "GoogleTest's source folder, to build it with the project (empty: the installed GoogleTest)")

if(VELMORA_GTEST_SOURCE)
  if(NOT EXISTS ${VELMORA_GTEST_SOURCE}/googletest/CMakeLists.txt)
    message(FATAL_ERROR "VELMORA_GTEST_SOURCE: no GoogleTest sources in '${VELMORA_GTEST_SOURCE}' "
                        "(Debian's googletest package puts them in /usr/src/googletest)")
  endif()
  # GoogleTest only (it names its targets GTest::gtest and GTest::gtest_main
  # itself), not installed with the project.
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  add_subdirectory(${VELMORA_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Its own code keeps its own warnings; they are not the project's errors.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
