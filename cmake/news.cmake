# Reads NEWS.md, the changelog that learners read too, for what the build
# takes from it: the top entry must be the project's version, its date is
# the manual pages' date, and the whole of it, in Debian's format, is the
# changelog of the Debian package.
#
#     spelldrill_news(NEWS_FILE DEBIAN_CHANGELOG_OUT REVISION MAINTAINER)
#
# sets news_date, the top entry's date as YYYY-MM-DD, in the caller's scope.
function(spelldrill_news news debian_changelog revision maintainer)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
    file(STRINGS ${news} lines ENCODING UTF-8)
    set(heading "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    set(debian "")
    set(entry "")
    set(top_version "")
    foreach(line IN LISTS lines)
        if(line MATCHES "${heading}")
            string(APPEND debian "${entry}")
            set(version ${CMAKE_MATCH_1})
            if(top_version STREQUAL "")
                set(top_version ${version})
                set(news_date ${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4} PARENT_SCOPE)
            endif()
            spelldrill_debian_date(date ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
            string(APPEND debian "spelldrill (${version}-${revision}) unstable; urgency=medium\n\n")
            set(entry "\n -- ${maintainer}  ${date}\n\n")
        elseif(line MATCHES "^## ")
            message(FATAL_ERROR "${news}: '${line}' is not a heading of the form '## VERSION (YYYY-MM-DD)'")
        elseif(NOT top_version STREQUAL "")
            if(line MATCHES "^- (.*)")
                string(APPEND debian "  * ${CMAKE_MATCH_1}\n")
            elseif(line MATCHES "^  (.*)")
                string(APPEND debian "    ${CMAKE_MATCH_1}\n")
            endif()
        endif()
    endforeach()
    if(top_version STREQUAL "")
        message(FATAL_ERROR "${news} has no entry: add '## ${PROJECT_VERSION} (YYYY-MM-DD)' with what is new")
    endif()
    if(NOT top_version STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "${news}'s top entry is ${top_version}, and project(VERSION) in CMakeLists.txt is "
                            "${PROJECT_VERSION}: the two name one version. Raise project(VERSION) to ${top_version}, "
                            "or add '## ${PROJECT_VERSION} (YYYY-MM-DD)' above the top entry, with what is new")
    endif()
    # The last entry ends with its trailer and no empty line after it.
    string(REGEX REPLACE "\n\n$" "\n" last "${entry}")
    # Written only when it changed, so that a configure alone rebuilds nothing.
    file(WRITE ${debian_changelog}.new "${debian}${last}")
    configure_file(${debian_changelog}.new ${debian_changelog} COPYONLY)
    file(REMOVE ${debian_changelog}.new)
endfunction()

# The date as a Debian changelog writes it, "Tue, 22 Dec 2026 00:00:00 +0000".
# The day of the week is Sakamoto's.
function(spelldrill_debian_date out year month day)
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    set(names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    list(GET names ${index} name)
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    list(GET weekdays ${weekday} weekday)
    set(${out} "${weekday}, ${day} ${name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
