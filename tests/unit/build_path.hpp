#ifndef SPELLDRILL_TESTS_BUILD_PATH_HPP
#define SPELLDRILL_TESTS_BUILD_PATH_HPP

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

// A path that the build gives the tests, in UTF-8 as any of its paths may
// be, as a path of the file system's own: on Windows, where a narrow path
// is read in the system's code page, one with letters outside ASCII would
// name another file.
inline std::filesystem::path build_path(std::string_view utf8)
{
    std::u8string text(utf8.size(), u8'\0');
    std::transform(utf8.begin(), utf8.end(), text.begin(), [](char c) { return static_cast<char8_t>(c); });
    return {text};
}

#endif
