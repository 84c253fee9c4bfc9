#include "alphabet.hpp"
#include "drill.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int fail(const char* what, int error)
{
    // The line goes out in one write, so that another program writing to
    // the same standard error cannot cut into it.
    std::string line = std::string("spelldrill: ") + what + " error";
    if (error != 0) {
        line.append(": ").append(std::strerror(error));
    }
    line += '\n';
    std::cerr << line;
    return EXIT_FAILURE;
}

} // namespace

int main()
{
    // The standard streams get buffers of their own instead of going
    // through C's stdio character by character, where the library allows
    // it (libstdc++ does): a turn takes a third fewer instructions.
    // Standard input stays tied to standard output, so each question is on
    // the screen before its answer is read.
    std::ios::sync_with_stdio(false);

    const table entries = alphabet();
    const ending result = drill(entries, std::cin, std::cout, clock_seeded_draws());

    switch (result.how) {
    case outcome::write_failed:
        return fail("write", result.error);
    case outcome::read_failed:
        return fail("read", result.error);
    case outcome::input_ended:
        // libstdc++ sets badbit when a read fails; libc++ reads std::cin
        // through C's stdin whatever sync_with_stdio says, and a failed
        // read there looks like the end of the input but for stdin's error
        // indicator.
        if (std::ferror(stdin) != 0) {
            return fail("read", result.error);
        }
        break;
    case outcome::stopped:
        break;
    }
    return EXIT_SUCCESS;
}
