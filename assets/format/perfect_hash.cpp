/*
 * Builds a minimal perfect hash over a set of string keys and computes each key's hash triple from
 * SipHash-1-3. build_perfect_hash rejects oversized or duplicate input, then draws candidate hash
 * keys from a fixed splitmix64 sequence, hashes every key with each candidate and hands the hashes
 * to try_hash_key. try_hash_key groups the keys into buckets by g, places the largest buckets
 * first by searching for a displacement pair that sends every key of the bucket to its own free
 * slot, and answers a layout or none. The first candidate that places every bucket wins, so the
 * same keys in the same order always give the same layout.
 */
#include "assets/format/perfect_hash.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "assets/format/siphash.hpp"

namespace tollen::assets {
namespace {

// Average bucket size; 12 keys give (12 + 4) / 5 = 3 pairs.
constexpr std::size_t keys_per_pair = 5;
// How many candidate hash keys are tried before the build gives up with an error.
constexpr int hash_key_attempts = 1000;
// Marks a free slot in key_in_slot; build_perfect_hash rejects key counts that reach it, so no
// real key index equals it.
constexpr std::uint32_t no_key = UINT32_MAX;

// splitmix64: a fixed, well-spread sequence of candidate hash keys.
std::uint64_t next_candidate(std::uint64_t& state) {
    // The state starts at 0 in build_perfect_hash, so every run draws the same candidates in the
    // same order.
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
}

struct Bucket {
    std::uint32_t pair_index = 0;
    std::vector<std::uint32_t> keys;
};

// Tries to place every bucket with one hash key; answers the displacements and slot owners, or none.
std::optional<PerfectHashLayout> try_hash_key(const std::vector<KeyHash>& hashes, std::uint64_t hash_key,
                                              std::uint32_t pair_count) {
    // One slot per key: the table is minimal, with no empty slots.
    const auto slot_count = static_cast<std::uint32_t>(hashes.size());
    std::vector<Bucket> buckets(pair_count);
    for (std::uint32_t i = 0; i < pair_count; ++i) {
        buckets[i].pair_index = i;
    }
    // Bucketing by g modulo the pair count is the same reduction slot_for applies at lookup, so
    // the pair stored at pair_index is the one a reader picks.
    for (std::uint32_t key = 0; key < slot_count; ++key) {
        buckets[hashes[key].g % pair_count].keys.push_back(key);
    }
    // Largest buckets first, while most slots are still free; ties in pair order keep the search fixed.
    std::ranges::stable_sort(buckets,
                             [](const Bucket& a, const Bucket& b) { return a.keys.size() > b.keys.size(); });

    // Displacements of pairs whose bucket is empty stay at (0, 0); a lookup of an unknown key that
    // reaches one still gets a slot and must be rejected by comparing the stored path.
    PerfectHashLayout layout{.hash_key = hash_key,
                             .displacements = std::vector<Displacement>(pair_count),
                             .key_in_slot = std::vector<std::uint32_t>(slot_count, no_key)};
    // Slots tried for the current bucket, marked with a generation number to avoid clearing per attempt.
    std::vector<std::uint64_t> tried_in(slot_count, 0);
    // Bumped once per candidate pair, so tried_in[slot] == generation only for slots claimed by
    // this bucket in the current attempt.
    std::uint64_t generation = 0;
    std::vector<std::uint32_t> chosen;

    for (const Bucket& bucket : buckets) {
        if (bucket.keys.empty()) {
            continue;
        }
        bool placed = false;
        // Each of d1 and d2 runs over 0..slot_count-1, up to slot_count squared pairs per bucket;
        // both loops stop at the first pair that fits.
        for (std::uint32_t d1 = 0; d1 < slot_count && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < slot_count && !placed; ++d2) {
                const Displacement pair{.d1 = d1, .d2 = d2};
                ++generation;
                chosen.clear();
                bool fits = true;
                for (const std::uint32_t key : bucket.keys) {
                    const std::uint32_t slot = displaced_slot(hashes[key], pair, slot_count);
                    // A slot fails if an earlier bucket owns it or another key of this same bucket
                    // already landed there.
                    if (layout.key_in_slot[slot] != no_key || tried_in[slot] == generation) {
                        fits = false;
                        break;
                    }
                    tried_in[slot] = generation;
                    chosen.push_back(slot);
                }
                // Slots are committed only after every key fits, so a failed pair leaves
                // key_in_slot untouched; chosen[i] belongs to bucket.keys[i].
                if (fits) {
                    for (std::size_t i = 0; i < chosen.size(); ++i) {
                        layout.key_in_slot[chosen[i]] = bucket.keys[i];
                    }
                    layout.displacements[bucket.pair_index] = pair;
                    placed = true;
                }
            }
        }
        // One bucket with no fitting pair rejects the whole hash key; the caller moves on to the
        // next candidate.
        if (!placed) {
            return std::nullopt;
        }
    }
    return layout;
}

}  // namespace

// Readers call this through hash_key_text with the stored hash_key, so build and lookup agree on
// g, f1 and f2 only while both use the same key.
KeyHash hash_key_bytes(std::span<const std::uint8_t> key, std::uint64_t hash_key) {
    const SipHash128 hash = siphash13_128(key, 0, hash_key);
    return {.g = static_cast<std::uint32_t>(hash.h1 >> 32U),
            .f1 = static_cast<std::uint32_t>(hash.h1),
            .f2 = static_cast<std::uint32_t>(hash.h2)};
}

KeyHash hash_key_text(std::string_view key, std::uint64_t hash_key) {
    return hash_key_bytes(text_bytes(key), hash_key);
}

std::expected<PerfectHashLayout, std::string> build_perfect_hash(std::span<const std::string_view> keys) {
    // An empty layout has no displacements, and slot_for divides by their count, so a reader of an
    // empty table must check for that first.
    if (keys.empty()) {
        return PerfectHashLayout{};
    }
    // Key indices must stay below the free-slot marker, and the slot count must fit in 32 bits.
    if (keys.size() >= no_key) {
        return std::unexpected("too many keys for a 32-bit table: " + std::to_string(keys.size()));
    }
    // The quadratic scan runs only once a duplicate is known to exist, to name the first key that
    // repeats later.
    const std::unordered_set<std::string_view> distinct(keys.begin(), keys.end());
    if (distinct.size() != keys.size()) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (std::find(keys.begin() + static_cast<std::ptrdiff_t>(i) + 1, keys.end(), keys[i]) !=
                keys.end()) {
                return std::unexpected("duplicate key: " + std::string(keys[i]));
            }
        }
    }

    // Rounded up so every key has a pair: 11 keys give 3 pairs.
    const auto pair_count = static_cast<std::uint32_t>((keys.size() + keys_per_pair - 1) / keys_per_pair);
    std::uint64_t sequence = 0;
    std::vector<KeyHash> hashes(keys.size());
    // hashes is reused across attempts; each attempt rehashes every key with the new candidate.
    for (int attempt = 0; attempt < hash_key_attempts; ++attempt) {
        const std::uint64_t hash_key = next_candidate(sequence);
        std::ranges::transform(keys, hashes.begin(),
                               [&](std::string_view key) { return hash_key_text(key, hash_key); });
        if (auto layout = try_hash_key(hashes, hash_key, pair_count)) {
            return std::move(*layout);
        }
    }
    return std::unexpected("no hash key places all " + std::to_string(keys.size()) + " keys after " +
                           std::to_string(hash_key_attempts) + " attempts");
}

}  // namespace tollen::assets
