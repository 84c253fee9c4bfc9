# How everything is compiled: the warnings, the build folder's path kept out
# of what is built, the hardening of a Debian package, and the flags of the
# fuzz build and of the browser's build. Each is an interface library that
# a target links, or flags for all of the code where all of it needs them.

add_library(spelldrill_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(spelldrill_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
        -Wold-style-cast -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
        $<$<BOOL:${SPELLDRILL_WERROR}>:-Werror>)
endif()

# The build folder's path stays out of what is built, so that the same
# source gives the same bytes wherever it is built.
add_library(spelldrill_paths INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(spelldrill_paths INTERFACE
        -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()

# What a Debian package's program is built with: the stack protected and
# probed, branches guarded (by the instructions that each processor has for
# it; 32-bit ARM has none), the C library's checked functions, and a
# read-only relocation table bound at start.
add_library(spelldrill_hardening INTERFACE)
if(SPELLDRILL_HARDEN)
    target_compile_options(spelldrill_hardening INTERFACE
        -fstack-protector-strong -fstack-clash-protection -D_FORTIFY_SOURCE=2
        $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},x86_64>:-fcf-protection>
        $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},aarch64>:-mbranch-protection=standard>)
    target_link_options(spelldrill_hardening INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()

# The fuzz test's libFuzzer follows its coverage through all of the code.
if(SPELLDRILL_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# For the browser, everything is optimised for size, across all of the code
# at once, since the page is downloaded whole.
if(EMSCRIPTEN)
    add_compile_options(-Oz -flto)
    add_link_options(-Oz -flto)
endif()
