/*
 * Converts between bytes and text in groups. Four bytes, read as one big-endian 32-bit number,
 * become five base-85 digits from the alphabet, most significant first; decoding reverses this. A
 * wrong length, a character outside the alphabet, or a group whose value passes 32 bits gives no
 * result.
 */
#include "shell/bridge/z85.hpp"

#include <array>

namespace tollen::shell {
namespace {

constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Maps each byte value to its digit in the alphabet, or to -1 for characters outside it; the table
// is built at compile time.
constexpr std::array<int, 256> make_decoder() {
    std::array<int, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return table;
}
constexpr auto decoder = make_decoder();

}  // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t value = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                              (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        std::array<char, 5> group{};
        // i runs from 4 down to 0. Each remainder is the lowest digit still left, so it goes at
        // the back of the group.
        for (std::size_t i = 5; i-- > 0;) {
            group[i] = alphabet[value % 85];
            value /= 85;
        }
        text.append(group.data(), group.size());
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
    if (text.size() % 5 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 5 * 4);
    for (std::size_t at = 0; at < text.size(); at += 5) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 5; ++i) {
            const int digit = decoder[static_cast<unsigned char>(text[at + i])];
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 85 + static_cast<std::uint64_t>(digit);
        }
        // Five base-85 digits reach 85^5 - 1 = 4437053124, more than 4294967295, so a larger group
        // is refused. The 64-bit accumulator holds such values without overflow.
        if (value > 0xFFFFFFFFU) {
            return std::nullopt;
        }
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    return bytes;
}

}  // namespace tollen::shell
