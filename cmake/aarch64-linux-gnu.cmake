# Cross-builds for 64-bit ARM Linux (Debian's arm64) with Debian's toolchain
# (g++-aarch64-linux-gnu), and runs what it builds under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triplet aarch64-linux-gnu)
set(qemu /usr/bin/qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
