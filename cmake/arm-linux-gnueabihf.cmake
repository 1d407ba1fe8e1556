# Cross-compiling the core and the converter for Linux on 32-bit ARM with hardware floating point,
# where long double is a double.
# CTest runs the tests under qemu-arm (package qemu-user):
#
#   cmake --preset armhf && cmake --build --preset armhf -j2 && ctest --preset armhf
set(CMAKE_SYSTEM_PROCESSOR armv7)
set(MMMIL_CROSS_TRIPLET arm-linux-gnueabihf)
set(MMMIL_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
