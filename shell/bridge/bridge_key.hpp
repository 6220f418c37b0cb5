#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tollen::shell {

// The per-run key of the page bridge: 16 bytes from the system's secure random source, written as 20 Z85
// characters. Every bridge call must carry it; a call without it is never carried out.
class BridgeKey {
public:
    static constexpr std::size_t byte_count = 16;
    static constexpr std::size_t text_length = 20;

    // A fresh key from getrandom(2). Throws std::system_error when the source fails.
    static BridgeKey generate();
    // A key from given bytes (tests).
    static BridgeKey from_bytes(const std::array<std::uint8_t, byte_count>& bytes);

    [[nodiscard]] std::string_view text() const { return text_; }
    // Constant-time comparison with a presented key; a different length never matches.
    [[nodiscard]] bool matches(std::string_view presented) const;

private:
    explicit BridgeKey(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace tollen::shell
