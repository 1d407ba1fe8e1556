# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads).
#
#   cmake --preset windows
#
# When Wine is installed, CTest runs the cross-built tests through it (see the
# top CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MMMIL_MINGW_TRIPLET x86_64-w64-mingw32)

# Debian names the posix-thread compilers with a -posix suffix; the plain names
# are alternatives that may point to the win32-thread ones.
find_program(CMAKE_C_COMPILER NAMES ${MMMIL_MINGW_TRIPLET}-gcc-posix ${MMMIL_MINGW_TRIPLET}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MMMIL_MINGW_TRIPLET}-g++-posix ${MMMIL_MINGW_TRIPLET}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MMMIL_MINGW_TRIPLET}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${MMMIL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
