#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tollen::assets {

// One displacement pair of a hash-and-displace table.
struct Displacement {
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;

    friend bool operator==(const Displacement&, const Displacement&) = default;
};

// The three 32-bit values a key's hash contributes to its slot.
struct KeyHash {
    std::uint32_t g = 0;   // picks the displacement pair
    std::uint32_t f1 = 0;  // multiplied by d1
    std::uint32_t f2 = 0;  // added to d2
};

// SipHash-1-3 (128-bit) of the key bytes with key words 0 and `hash_key`: g is the upper and f1 the lower
// half of the first output word, f2 the lower half of the second.
[[nodiscard]] KeyHash hash_key_bytes(std::span<const std::uint8_t> key, std::uint64_t hash_key);
[[nodiscard]] KeyHash hash_key_text(std::string_view key, std::uint64_t hash_key);

// (d2 + f1 * d1 + f2) in 32-bit arithmetic, then reduced to the number of slots.
[[nodiscard]] inline std::uint32_t displaced_slot(const KeyHash& hash, const Displacement& pair,
                                                  std::uint32_t slot_count) {
    const std::uint32_t mixed = pair.d2 + (hash.f1 * pair.d1) + hash.f2;
    return mixed % slot_count;
}

// The slot of a key in a table with the given displacements and `slot_count` slots (both non-empty).
[[nodiscard]] inline std::uint32_t slot_for(const KeyHash& hash, std::span<const Displacement> displacements,
                                            std::uint32_t slot_count) {
    const auto pair_count = static_cast<std::uint32_t>(displacements.size());
    return displaced_slot(hash, displacements[hash.g % pair_count], slot_count);
}

// A perfect hash over a set of keys: every key lands in a slot of its own, and there are as many slots
// as keys.
struct PerfectHashLayout {
    std::uint64_t hash_key = 0;
    std::vector<Displacement> displacements;
    std::vector<std::uint32_t> key_in_slot;  // key_in_slot[slot] = index of the key that lands there
};

// Searches hash keys (a fixed sequence, so the result depends only on the keys) until every bucket of
// keys finds a displacement pair that puts all of its keys into free slots. About five keys share a
// pair. No keys give an empty layout; duplicate keys are an error.
[[nodiscard]] std::expected<PerfectHashLayout, std::string> build_perfect_hash(
    std::span<const std::string_view> keys);

}  // namespace tollen::assets
