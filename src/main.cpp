#include "alphabet.hpp"
#include "drill.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

namespace {

int fail(const char* what, int error)
{
    std::cerr << "spelldrill: " << what << " error: " << std::strerror(error) << '\n';
    return EXIT_FAILURE;
}

} // namespace

int main()
{
    const table entries = alphabet();
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    const outcome result = drill(entries, std::cin, std::cout, [] { return std::rand(); });
    // errno still tells why the last read or write failed: the drill stops
    // writing at the first failed write, and the tally that follows a failed
    // read is written by calls that succeeded and so left errno alone.
    const int error = errno;

    if (result == outcome::write_failed) {
        return fail("write", error);
    }
    // The standard streams share stdin with C's stdio, whose error flag is
    // the only thing that tells a failed read from the end of the input.
    if (result == outcome::input_ended && std::ferror(stdin) != 0) {
        return fail("read", error);
    }
    return EXIT_SUCCESS;
}
