# Cross-building for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix: the POSIX thread model, which std::thread and
# GoogleTest need). The programs are linked statically, so that they run
# without the compiler's DLLs beside them; CTest runs them under Wine.
#   cmake --preset mingw     (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Libraries and headers from the target system only; programs (and
# header-only packages such as nlohmann-json) from the build machine as well.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine with a prefix (its Windows folder) of the build's own, quiet, through
# a wrapper that starts a program again when Wine failed to start it.
find_program(VELMORA_WINE NAMES wine64 wine)
if(VELMORA_WINE)
  set(VELMORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${VELMORA_WINEPREFIX} WINEDEBUG=-all
      ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${VELMORA_WINE})
endif()
