# Cross-compiling the core and the converter for Linux on 32-bit x86, where
# long double is the x87 format: the x87 path is built.
#
#   cmake -S . -B build/i686-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake \
#         -DMMMIL_BUILD_GUI=OFF
#
# CTest runs the cross-built tests under qemu-i386 (package qemu-user), with the
# target's C and C++ libraries from Debian's cross packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MMMIL_CROSS_TRIPLET i686-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${MMMIL_CROSS_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MMMIL_CROSS_TRIPLET}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${MMMIL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MMMIL_QEMU qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MMMIL_QEMU} -L /usr/${MMMIL_CROSS_TRIPLET})
