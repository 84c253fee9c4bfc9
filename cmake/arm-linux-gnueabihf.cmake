# Cross-builds for 32-bit ARM Linux (Debian's armhf: ARMv7 with hardware
# floating point) with Debian's toolchain (g++-arm-linux-gnueabihf), and runs
# what it builds under qemu-arm on the processor of the oldest Raspberry Pi
# that runs armhf, the Pi 2's Cortex-A7.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(triplet arm-linux-gnueabihf)
set(qemu /usr/bin/qemu-arm -cpu cortex-a7)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
