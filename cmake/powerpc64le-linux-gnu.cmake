# Cross-compiling the core and the converter for Linux on 64-bit POWER, little-endian, where long
# double is a pair of doubles.
# CTest runs the tests under qemu-ppc64le (package qemu-user):
#
#   cmake --preset ppc64el && cmake --build --preset ppc64el -j2 && ctest --preset ppc64el
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(MMMIL_CROSS_TRIPLET powerpc64le-linux-gnu)
set(MMMIL_QEMU_NAME qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
