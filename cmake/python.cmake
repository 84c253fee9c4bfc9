# The Python that the Python suites (the end-to-end tests, the manual pages'
# test and the page's tests) and the benchmarks run under, and how a suite
# becomes a CTest test: pytest with the options in pytest.ini, and the same
# settings for every suite.
set(SPELLDRILL_PYTHON /usr/bin/python3 CACHE FILEPATH "The Python that has pytest, pexpect and Selenium")

# Sets SPELLDRILL_PYTEST, in the caller's scope, to the command that runs
# pytest with the modules named, or to nothing where one is missing, with a
# message that says which tests are left out and which packages have them.
function(spelldrill_find_pytest modules packages tests)
    execute_process(COMMAND ${SPELLDRILL_PYTHON} -c "import pytest, ${modules}"
        RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(missing)
        message(STATUS "pytest or ${modules} not found for ${SPELLDRILL_PYTHON}: ${tests} are left out "
                       "(python3-pytest and ${packages} have them)")
        set(SPELLDRILL_PYTEST "" PARENT_SCOPE)
    else()
        set(SPELLDRILL_PYTEST ${SPELLDRILL_PYTHON} -m pytest PARENT_SCOPE)
    endif()
endfunction()

# The settings that every suite gets: no bytecode written into the source
# tree, and the version being built, which the tests read rather than
# write down.
set(spelldrill_pytest_environment PYTHONDONTWRITEBYTECODE=1 SPELLDRILL_VERSION=${PROJECT_VERSION})

#     spelldrill_pytest_test(NAME ARGUMENTS... [ENVIRONMENT NAME=VALUE...] [PROPERTIES ...])
#
# Adds the test NAME, which runs pytest (SPELLDRILL_PYTEST) with the
# ARGUMENTS, its files and options, and with the suites' settings and those
# given; PROPERTIES are the test's other properties. It takes a core (see
# tests/CMakeLists.txt), unless its PROPERTIES give it RESOURCE_GROUPS of
# its own.
function(spelldrill_pytest_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT;PROPERTIES")
    add_test(NAME ${name} COMMAND ${SPELLDRILL_PYTEST} ${arg_UNPARSED_ARGUMENTS})
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS cores:1
        ENVIRONMENT "${spelldrill_pytest_environment};${arg_ENVIRONMENT}" ${arg_PROPERTIES})
endfunction()

# Sets OUT, in the caller's scope, to the words of the list given, each in
# single quotes, as the suites read a wrapper's words back (shlex): a word
# with blanks or quotes in it stays one word.
function(spelldrill_shell_words out)
    set(words "")
    foreach(word IN LISTS ARGN)
        string(REPLACE "'" "'\\''" word "${word}")
        string(APPEND words " '${word}'")
    endforeach()
    string(STRIP "${words}" words)
    set(${out} "${words}" PARENT_SCOPE)
endfunction()
