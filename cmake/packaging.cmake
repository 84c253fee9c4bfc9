# The program's manual pages, its installation, and its Debian package.

# The Debian package's revision marks it as built from this source, not by
# a distribution: a distribution's own first package of a version is -1,
# which apt takes as newer than this one.
set(package_revision 0upstream1)
set(package_maintainer "The spelldrill authors <spelldrill@example.org>")
# NEWS.md's top entry is this version; its date is the release's, which the
# manual pages carry, and all of it is the Debian package's changelog.
include(${CMAKE_CURRENT_LIST_DIR}/news.cmake)
spelldrill_news(${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_BINARY_DIR}/changelog.Debian
    ${package_revision} "${package_maintainer}")
set(manual_date ${news_date})

# The manual pages, in English and in Slovak, carry the version and the date
# from here.
configure_file(${PROJECT_SOURCE_DIR}/doc/spelldrill.1.in spelldrill.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/doc/spelldrill.sk.1.in spelldrill.sk.1 @ONLY)

# Installation: the program and its manual page, compressed as Debian wants
# it. The copyright file and the changelog are the Debian package's own and
# go only into it.
include(GNUInstallDirs)
install(TARGETS spelldrill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(GZIP gzip)
if(GZIP)
    set(packed ${PROJECT_BINARY_DIR}/packed)
    # Each is copied and compressed in place, with no shell redirection,
    # which a build folder's path with characters of the shell's own would
    # break; -n leaves the name and time stamp out, so the same page packs
    # the same.
    add_custom_command(
        OUTPUT ${packed}/spelldrill.1.gz ${packed}/sk/spelldrill.1.gz ${packed}/changelog.Debian.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packed}/sk
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/spelldrill.1 ${PROJECT_BINARY_DIR}/changelog.Debian
                ${packed}/
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/spelldrill.sk.1 ${packed}/sk/spelldrill.1
        COMMAND ${GZIP} -9nf ${packed}/spelldrill.1 ${packed}/sk/spelldrill.1 ${packed}/changelog.Debian
        DEPENDS ${PROJECT_BINARY_DIR}/spelldrill.1 ${PROJECT_BINARY_DIR}/spelldrill.sk.1
                ${PROJECT_BINARY_DIR}/changelog.Debian
        COMMENT "Compressing the manual pages and the changelog"
        VERBATIM)
    add_custom_target(packed_docs ALL
        DEPENDS ${packed}/spelldrill.1.gz ${packed}/sk/spelldrill.1.gz ${packed}/changelog.Debian.gz)
    install(FILES ${packed}/spelldrill.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${packed}/sk/spelldrill.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/sk/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright ${packed}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
else()
    install(FILES ${PROJECT_BINARY_DIR}/spelldrill.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_BINARY_DIR}/spelldrill.sk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/sk/man1
        RENAME spelldrill.1)
endif()

set(CPACK_PACKAGE_VENDOR "The spelldrill authors")
set(CPACK_PACKAGE_CONTACT "${package_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drill for the Slovak and English spelling alphabets, with texts in Slovak")
set(CPACK_PACKAGE_DESCRIPTION
    "spelldrill names a letter and an alphabet, reads the code word that the\n"
    "learner types, and tells at once whether it was right, showing the\n"
    "expected word when it was not. It knows the Slovak spelling alphabet,\n"
    "whose words are mostly given names, and the English one. Typing end\n"
    "prints the number of right and wrong answers. The drill talks in\n"
    "Slovak: its questions, verdicts and tally are Slovak texts, written\n"
    "without diacritics.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${package_revision})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross-built package is for the target's architecture. dpkg-shlibdeps
# takes a cross toolchain's libraries for packages of their own
# (libgcc-s1-arm64-cross and the like), so the dependencies are stated:
# those that dpkg-shlibdeps finds for the amd64 package, but that 32-bit
# ARM's unwinder is libgcc's of version 3.5 (GCC_3.5). The release test
# holds each package to the amd64 one's list, and each program to no newer
# version of each library than its package says or the amd64 one needs.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
        set(libgcc_version 3.0)
    elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
        set(libgcc_version 3.5)
    else()
        message(FATAL_ERROR "No Debian architecture is known here for ${CMAKE_SYSTEM_PROCESSOR}")
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= ${libgcc_version}), libstdc++6 (>= 5.2)")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package holds what a plain install puts, and the Debian files too.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
include(CPack)
