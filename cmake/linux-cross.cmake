# The part that the cross builds for Linux share: each toolchain file beside
# this one names the processor, Debian's triplet and the qemu-user program,
# then includes this file.
#
# The compilers are Debian's cross compilers (g++-<triplet>); the target's C
# and C++ libraries come with them, in /usr/<triplet>. CTest runs the
# cross-built tests under qemu-user with those libraries.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${MMMIL_CROSS_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MMMIL_CROSS_TRIPLET}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${MMMIL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MMMIL_QEMU NAMES ${MMMIL_QEMU_NAME} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MMMIL_QEMU} -L /usr/${MMMIL_CROSS_TRIPLET})
