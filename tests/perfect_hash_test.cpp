#include "assets/format/perfect_hash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace tollen::assets {
namespace {

// Checks that every key lands, by the lookup rule, in the slot the layout gave it, and that the slots
// are exactly the keys (one each).
void expect_perfect(const std::vector<std::string_view>& keys, const PerfectHashLayout& layout) {
    const auto slot_count = static_cast<std::uint32_t>(keys.size());
    ASSERT_EQ(layout.key_in_slot.size(), keys.size());
    ASSERT_EQ(layout.displacements.size(), (keys.size() + 4) / 5);
    std::vector<bool> seen(keys.size(), false);
    for (std::uint32_t slot = 0; slot < slot_count; ++slot) {
        const std::uint32_t key = layout.key_in_slot[slot];
        ASSERT_LT(key, keys.size());
        ASSERT_FALSE(seen[key]) << "key in two slots: " << keys[key];
        seen[key] = true;
        ASSERT_EQ(slot_for(hash_key_text(keys[key], layout.hash_key), layout.displacements, slot_count), slot)
            << keys[key];
    }
}

TEST(PerfectHash, PlacesEveryKeyInItsOwnSlotForOneToFiveHundredKeys) {
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i) {
        names.push_back("/assets/module-" + std::to_string(i) + ".js");
    }
    for (std::size_t n = 1; n <= names.size(); ++n) {
        const std::vector<std::string_view> keys(names.begin(),
                                                 names.begin() + static_cast<std::ptrdiff_t>(n));
        const auto layout = build_perfect_hash(keys);
        ASSERT_TRUE(layout.has_value()) << n << " keys: " << layout.error();
        expect_perfect(keys, *layout);
        if (HasFatalFailure()) {
            FAIL() << "with " << n << " keys";
        }
    }
}

TEST(PerfectHash, KeysThatDifferOnlyInCaseOrOneByteStillSeparate) {
    const std::vector<std::string_view> keys{
        "/index.html", "/INDEX.HTML",       "/index.htm", "/index.html/", "/", "",
        "/index.htmm", "/images/logo48.png"};
    const auto layout = build_perfect_hash(keys);
    ASSERT_TRUE(layout.has_value()) << layout.error();
    expect_perfect(keys, *layout);
}

TEST(PerfectHash, SameKeysGiveTheSameLayout) {
    const std::vector<std::string_view> keys{"/a.js", "/b.js", "/c.css", "/index.html", "/images/logo48.png"};
    const auto first = build_perfect_hash(keys);
    const auto second = build_perfect_hash(keys);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->hash_key, second->hash_key);
    EXPECT_EQ(first->displacements, second->displacements);
    EXPECT_EQ(first->key_in_slot, second->key_in_slot);
}

TEST(PerfectHash, NoKeysGiveAnEmptyLayoutAndDuplicatesAreRefused) {
    const auto empty = build_perfect_hash({});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->displacements.empty());
    EXPECT_TRUE(empty->key_in_slot.empty());

    const std::vector<std::string_view> twice{"/a.js", "/b.js", "/a.js"};
    const auto duplicate = build_perfect_hash(twice);
    ASSERT_FALSE(duplicate.has_value());
    EXPECT_NE(duplicate.error().find("/a.js"), std::string::npos);
}

// g, f1 and f2 are the upper and lower halves of the first SipHash-1-3 output word and the lower half
// of the second (output words from tests/siphash_vectors.py).
TEST(PerfectHash, KeyHashSplitsTheSipHashOutputWords) {
    const KeyHash hash = hash_key_text("/index.html", 0x0123456789abcdefULL);
    EXPECT_EQ(hash.g, 0x1f0beca2U);
    EXPECT_EQ(hash.f1, 0x39ce646fU);
    EXPECT_EQ(hash.f2, 0xddc964b6U);
}

TEST(PerfectHash, SlotIsReducedModuloTwoToThe32BeforeTheSlotCount) {
    struct Case {
        KeyHash hash;
        std::vector<Displacement> pairs;
        std::uint32_t slot_count;
        std::uint32_t slot;
    };
    const std::array<Case, 4> cases{{
        // 3 + 7 * 2 + 1 = 18; 18 mod 5
        {{.g = 0, .f1 = 7, .f2 = 1}, {{2, 3}}, 5, 3},
        // 3 + 0xffffffff * 2 + 1 wraps to 2 in 32 bits; without the wrap it would be 0x100000002 mod 7 = 6
        {{.g = 0, .f1 = 0xffffffffU, .f2 = 1}, {{2, 3}}, 7, 2},
        // g picks the pair: g mod 3 = 2 -> (1, 0): 0 + 10 * 1 + 0 = 10 mod 4
        {{.g = 5, .f1 = 10, .f2 = 0}, {{0, 0}, {0, 0}, {1, 0}}, 4, 2},
        // a single slot takes every key
        {{.g = 0xffffffffU, .f1 = 0xfffffff0U, .f2 = 0xfffffff0U}, {{0xffffffffU, 0xffffffffU}}, 1, 0},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(slot_for(c.hash, c.pairs, c.slot_count), c.slot) << c.hash.f1;
    }
}

}  // namespace
}  // namespace tollen::assets
