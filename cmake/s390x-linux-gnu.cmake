# Cross-compiling the core and the converter for Linux on IBM Z, big-endian, where long double is
# IEEE binary128.
# CTest runs the tests under qemu-s390x (package qemu-user):
#
#   cmake --preset s390x && cmake --build --preset s390x -j2 && ctest --preset s390x
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(MMMIL_CROSS_TRIPLET s390x-linux-gnu)
set(MMMIL_QEMU_NAME qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
