# Cross-compiling the core and the converter for Linux on 32-bit x86, where long double is the x87
# format.
# CTest runs the tests under qemu-i386 (package qemu-user):
#
#   cmake --preset i686 && cmake --build --preset i686 -j2 && ctest --preset i686
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MMMIL_CROSS_TRIPLET i686-linux-gnu)
set(MMMIL_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
