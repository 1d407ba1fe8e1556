# Cross-compiling the core and the converter for Linux on 64-bit RISC-V, where long double is IEEE
# binary128.
# CTest runs the tests under qemu-riscv64 (package qemu-user):
#
#   cmake --preset riscv64 && cmake --build --preset riscv64 -j2 && ctest --preset riscv64
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(MMMIL_CROSS_TRIPLET riscv64-linux-gnu)
set(MMMIL_QEMU_NAME qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
