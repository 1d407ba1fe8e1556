# Cross-compiling the core and the converter for Linux on 64-bit ARM, where long double is IEEE
# binary128.
# CTest runs the tests under qemu-aarch64 (package qemu-user):
#
#   cmake --preset aarch64 && cmake --build --preset aarch64 -j2 && ctest --preset aarch64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MMMIL_CROSS_TRIPLET aarch64-linux-gnu)
set(MMMIL_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
