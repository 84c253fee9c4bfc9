// libFuzzer entry point: any bytes as the learner's input.

#include "session.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string fault = check_session(bytes);
    if (!fault.empty()) {
        (void)std::fprintf(stderr, "drill_fuzz: %s\n", fault.c_str());
        // libFuzzer treats a crash as a finding and keeps the input that caused it, so a fault has
        // to end the process rather than be returned.
        std::abort();
    }
    return 0;
}
