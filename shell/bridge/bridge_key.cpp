#include "shell/bridge/bridge_key.hpp"

#include "shell/bridge/z85.hpp"
#include "support/secure_random.hpp"

namespace tollen::shell {

BridgeKey BridgeKey::generate() {
    std::array<std::uint8_t, byte_count> bytes{};
    support::fill_secure_random(bytes);
    return from_bytes(bytes);
}

BridgeKey BridgeKey::from_bytes(const std::array<std::uint8_t, byte_count>& bytes) {
    return BridgeKey(*z85_encode(bytes));  // 16 bytes always encode
}

bool BridgeKey::matches(std::string_view presented) const {
    if (presented.size() != text_.size()) {
        return false;
    }
    unsigned difference = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        difference |= static_cast<unsigned>(static_cast<unsigned char>(text_[i]) ^
                                            static_cast<unsigned char>(presented[i]));
    }
    // Read through a volatile so the loop above cannot be cut short by the optimiser.
    const volatile unsigned settled = difference;
    return settled == 0;
}

}  // namespace tollen::shell
