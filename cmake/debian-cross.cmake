# What the toolchain files for Debian's cross toolchains share: the target's
# compilers, named by its triplet, find only the target's own libraries,
# headers and packages in the toolchain's folder, and what they build runs
# under qemu-user with the toolchain's own C and C++ libraries.
#
# The including file sets CMAKE_SYSTEM_PROCESSOR, `triplet` and `qemu` (the
# emulator and any options of its own).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)

set(sysroot /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH ${sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L ${sysroot})
