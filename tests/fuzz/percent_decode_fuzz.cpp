// The percent decoder of paths and command names. Checked: decoding never lengthens a text, leaves a
// text without "%" as it is, and undoes an encoding of every byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "support/percent_decode.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = tollen::support::percent_decode(input);
    tollen::fuzz::check(decoded.size() <= input.size(), "decoding never lengthens a text");
    if (input.find('%') == std::string_view::npos) {
        tollen::fuzz::check(decoded == input, "a text without % stays as it is");
    }
    std::string encoded;
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        // Hex digits of either case, as the decoder takes both.
        const char* hex = (byte & 1) != 0 ? "0123456789ABCDEF" : "0123456789abcdef";
        encoded += '%';
        encoded += hex[byte >> 4];
        encoded += hex[byte & 15];
    }
    tollen::fuzz::check(tollen::support::percent_decode(encoded) == input, "decoding undoes encoding");
    return 0;
}
