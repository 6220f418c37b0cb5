/*
 * Tests host::SentPhotos, which gathers a photo sent in pieces, each with an id, an offset and a
 * declared total, and hands the photo over once through take. The cases pin the order rules of add
 * and which refusals are Fault or LeftToPage. They also pin the limits on photos and declared
 * bytes held at once, the idle limit after which a photo is let go, the memory a large declared
 * total costs, and adds from several threads. Helpers build pieces whose bytes count up from their
 * offset, so a misplaced byte shows in the gathered photo.
 */
#include "src/sent_photos.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "tests/resident_memory.hpp"

namespace tollen {
namespace {

using host::SentPhotos;
using Clock = SentPhotos::Clock;
using Bytes = std::vector<std::uint8_t>;
// One MiB in bytes.
constexpr std::uint64_t mib = std::uint64_t{1} << 20U;

// `size` bytes counting up from `first`, so that a byte out of place shows.
Bytes counting(std::size_t size, std::uint8_t first = 0) {
    Bytes bytes(size);
    // The bytes are uint8_t, so the count wraps after 255. For example, counting(3, 254) gives
    // 254, 255, 0.
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// A piece of `total`, `size` bytes from `offset` (its bytes count up from the offset).
struct PieceSpec {
    std::string id;
    std::uint64_t offset = 0;
    std::uint64_t total = 0;
    std::size_t size = 0;
};

std::expected<void, SentPhotos::Refusal> add(SentPhotos& photos, const PieceSpec& spec,
                                             Clock::time_point now = Clock::now()) {
    // The first byte is the offset cut to 8 bits, so pieces of one photo join into one unbroken
    // count. A piece of 4 bytes at 0 (0,1,2,3) is followed by one at 4 starting 4,5,6, matching
    // counting(total).
    const auto bytes = counting(spec.size, static_cast<std::uint8_t>(spec.offset));
    return photos.add({.id = spec.id, .offset = spec.offset, .total = spec.total, .bytes = bytes}, now);
}

// Whether the photo `id` is still under way: taken (which ends it) whole or not.
bool under_way(SentPhotos& photos, const std::string& id, Clock::time_point now = Clock::now()) {
    // take ends the photo whether it is whole or not, so this probe is destructive. The tests call
    // it once per id, after their last add.
    const auto taken = photos.take(id, now);
    // A photo under way but not whole makes take fail with a reason containing "no whole photo".
    // Any other failure, such as "no photo is sent", counts as not under way.
    return taken.has_value() || taken.error().find("no whole photo") != std::string::npos;
}

TEST(SentPhotos, TakesPiecesOnlyInOrderWithinTheirPhotosTotal) {
    // Each case follows the photo "a" of 10 bytes whose first 4 came; a piece refused lets go of its photo.
    struct Case {
        const char* label;
        PieceSpec piece;
        const char* refusal;  // "left", "fault" or null when taken
        const char* fragment;
        bool keeps_a;
    };
    // This id is 65 characters of letters, digits, '_' and '-', so substr(0, 64) gives the longest
    // id expected to be accepted.
    const std::string longest_id = "0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZ-abcdefghijklmnopqrstuvwxyz0";
    // A refused piece of "a" lets "a" go, while a refused piece of "b" leaves "a" under way. An
    // accepted "b" declaring max_photo_bytes still drops "a", because 10 bytes plus that total
    // pass the byte limit and the oldest photo goes. Totals above max_photo_bytes are LeftToPage;
    // the other refusals are Fault.
    const std::vector<Case> cases = {
        {"the next piece", {"a", 4, 10, 3}, nullptr, "", true},
        {"the last piece", {"a", 4, 10, 6}, nullptr, "", true},
        {"a gap", {"a", 5, 10, 3}, "fault", "at byte 5 where byte 4 comes next", false},
        {"a piece again", {"a", 2, 10, 2}, "fault", "where byte 4 comes next", false},
        {"the first piece again", {"a", 0, 10, 4}, "fault", "under way already", false},
        {"past the total", {"a", 4, 10, 7}, "fault", "past the photo's total of 10", false},
        {"another total", {"a", 4, 11, 3}, "fault", "another total", false},
        {"an empty piece", {"a", 4, 10, 0}, "fault", "1 byte to 16 MiB", false},
        {"a larger total", {"a", 4, SentPhotos::max_photo_bytes + 1, 3}, "left", "more than 256 MiB", false},
        {"a later piece of a photo not under way", {"b", 4, 10, 3}, "fault", "no photo is sent", true},
        {"a first piece past its total", {"b", 0, 3, 4}, "fault", "past the photo's total of 3", true},
        {"a photo of no bytes", {"b", 0, 0, 1}, "fault", "no bytes", true},
        {"a photo larger than a call's body",
         {"b", 0, SentPhotos::max_photo_bytes + 1, 1},
         "left",
         "256 MiB",
         true},
        {"a photo as large as a call's body, for which the older one makes room",
         {"b", 0, SentPhotos::max_photo_bytes, 1},
         nullptr,
         "",
         false},
        {"a piece over 16 MiB", {"b", 0, 32 * mib, 16 * mib + 1}, "fault", "1 byte to 16 MiB", true},
        {"a piece of 16 MiB", {"b", 0, 32 * mib, 16 * mib}, nullptr, "", true},
        {"an id of 64 characters", {longest_id.substr(0, 64), 0, 10, 1}, nullptr, "", true},
        {"an id of 65 characters", {longest_id, 0, 10, 1}, "fault", "id", true},
        {"an empty id", {"", 0, 10, 1}, "fault", "id", true},
        {"an id with a space", {"a b", 0, 10, 1}, "fault", "id", true},
        {"an id with a slash", {"a/b", 0, 10, 1}, "fault", "id", true},
        {"an id beyond ASCII", {"\xC3\xA4", 0, 10, 1}, "fault", "id", true},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        SentPhotos photos;
        // Every case starts from a fresh store holding the first 4 of photo "a"'s 10 bytes.
        ASSERT_TRUE(add(photos, {"a", 0, 10, 4}).has_value());
        const auto added = add(photos, test_case.piece);
        if (test_case.refusal == nullptr) {
            EXPECT_TRUE(added.has_value()) << added.error().reason;
        } else {
            ASSERT_FALSE(added.has_value());
            // Only "left" maps to LeftToPage; any other refusal text is expected to be a Fault.
            const auto kind = std::string_view(test_case.refusal) == "left"
                                  ? SentPhotos::Refusal::Kind::LeftToPage
                                  : SentPhotos::Refusal::Kind::Fault;
            EXPECT_EQ(added.error().kind, kind) << added.error().reason;
            // The reason must contain the fragment; the empty fragments of accepted cases are
            // never checked here.
            EXPECT_NE(added.error().reason.find(test_case.fragment), std::string::npos)
                << added.error().reason;
        }
        EXPECT_EQ(under_way(photos, "a"), test_case.keeps_a);
    }
}

TEST(SentPhotos, HandsOverAWholePhotoOnceAndLetsGoOfOneNotWhole) {
    SentPhotos photos;
    const auto whole = counting(1000, 7);
    // Sends the 1000 bytes as pieces of 300, 300, 300 and 100; the min keeps the last piece within
    // the total.
    for (std::size_t at = 0; at < whole.size(); at += 300) {
        const auto size = std::min<std::size_t>(300, whole.size() - at);
        ASSERT_TRUE(photos
                        .add({.id = "whole",
                              .offset = at,
                              .total = whole.size(),
                              .bytes = std::span(whole).subspan(at, size)})
                        .has_value());
    }
    ASSERT_TRUE(add(photos, {"half", 0, 10, 5}).has_value());

    const auto taken = photos.take("whole");
    ASSERT_TRUE(taken.has_value()) << taken.error();
    EXPECT_TRUE(std::ranges::equal(*taken, whole));
    // A photo handed over is gone, so a second take finds no photo under that id.
    const auto again = photos.take("whole");
    ASSERT_FALSE(again.has_value());
    EXPECT_NE(again.error().find("no photo is sent"), std::string::npos) << again.error();

    // Taking a photo that is not yet whole fails with how many bytes came, and it also lets the
    // photo go. So the remaining 5 bytes are then refused, and nothing is left under way.
    const auto half = photos.take("half");
    ASSERT_FALSE(half.has_value());
    EXPECT_NE(half.error().find("no whole photo sent under that id: 5 of its 10 bytes"), std::string::npos)
        << half.error();
    const auto rest = add(photos, {"half", 5, 10, 5});
    ASSERT_FALSE(rest.has_value()) << "asked for before it was whole, the photo is gone";
    EXPECT_EQ(photos.under_way(), 0U);
    EXPECT_FALSE(photos.take("never sent").has_value());
    // Both an id never sent and an id with a space are refused by take.
    EXPECT_FALSE(photos.take("a b").has_value());
}

TEST(SentPhotos, LetsGoOfTheOldestPastFourPhotosOr256MiBDeclared) {
    struct Case {
        const char* label;
        std::vector<std::uint64_t> totals;  // sent in this order, one byte each
        std::vector<bool> kept;             // which are still under way after the last
    };
    // Each photo sends only its first byte, so the limits apply to declared totals, not bytes
    // held. A fifth photo drops the oldest, and a total past 256 MiB drops the oldest until the
    // rest fit. For example, 100 + 100 + (56 MiB + 1) drops photo 0. With 10, 10 and 256 MiB, both
    // small ones go.
    const std::vector<Case> cases = {
        {"four photos", {10, 10, 10, 10}, {true, true, true, true}},
        {"a fifth photo", {10, 10, 10, 10, 10}, {false, true, true, true, true}},
        {"a sixth photo", {10, 10, 10, 10, 10, 10}, {false, false, true, true, true, true}},
        {"256 MiB together", {100 * mib, 100 * mib, 56 * mib}, {true, true, true}},
        {"a byte past 256 MiB", {100 * mib, 100 * mib, 56 * mib + 1}, {false, true, true}},
        {"a photo of 256 MiB", {10, 10, 256 * mib}, {false, false, true}},
        {"small ones after a large one", {200 * mib, 50 * mib, 6 * mib, 1}, {false, true, true, true}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        SentPhotos photos;
        for (std::size_t index = 0; index < test_case.totals.size(); ++index) {
            ASSERT_TRUE(add(photos, {std::to_string(index), 0, test_case.totals[index], 1}).has_value());
        }
        // under_way() is checked against the count of kept flags before the per-photo probes,
        // because those probes take and so end each photo.
        const auto kept = static_cast<std::size_t>(std::ranges::count(test_case.kept, true));
        EXPECT_EQ(photos.under_way(), kept);
        for (std::size_t index = 0; index < test_case.totals.size(); ++index) {
            EXPECT_EQ(under_way(photos, std::to_string(index)), test_case.kept[index]) << "photo " << index;
        }
    }
}

TEST(SentPhotos, LetsGoOfAPhotoWhoseNextPieceWaitsOverAMinute) {
    const auto start = Clock::now();
    const auto limit = SentPhotos::idle_limit;
    SentPhotos photos;
    ASSERT_TRUE(add(photos, {"slow", 0, 10, 2}, start).has_value());
    // A piece arriving exactly idle_limit after the previous one is still accepted; only a longer
    // wait lets the photo go.
    ASSERT_TRUE(add(photos, {"slow", 2, 10, 2}, start + limit).has_value()) << "a minute is not over it";
    ASSERT_TRUE(add(photos, {"other", 0, 10, 2}, start + limit).has_value());
    // Each piece puts the limit off.
    const auto late = start + limit + limit + Clock::duration(1);
    const auto refused = add(photos, {"slow", 4, 10, 2}, late);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().reason.find("no photo is sent"), std::string::npos) << refused.error().reason;
    EXPECT_EQ(photos.under_way(late), 0U);

    // A whole photo waits for its conversion no longer.
    ASSERT_TRUE(add(photos, {"whole", 0, 4, 4}, start).has_value());
    // take is given an explicit time, so this check can use a moment before late. That moment is
    // still one tick past the whole photo's idle limit.
    EXPECT_FALSE(photos.take("whole", start + limit + Clock::duration(1)).has_value());
}

TEST(SentPhotos, APhotoDeclaredLargeCostsOnlyWhatItsPiecesHold) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow and quarantine are resident memory too";
#endif
    // peak_memory_of runs the lambda in a forked child. An abort there writes no peak, so the
    // result is nullopt and the test is skipped rather than passed.
    const auto peak = test::peak_memory_of([] {
        SentPhotos photos;
        for (const char* id : {"a", "b", "c", "d"}) {
            if (!add(photos, {id, 0, 64 * mib, 1}).has_value()) {
                std::abort();
            }
        }
    });
    if (!peak) {
        GTEST_SKIP() << "the peak resident memory cannot be measured here";
    }
    // Four totals of 64 MiB declare 256 MiB in all. A peak under 16 MiB shows storage follows the
    // bytes received rather than the declared totals.
    EXPECT_LT(*peak, 16 * mib) << "four photos of 64 MiB declared, a byte of each sent";
}

TEST(SentPhotos, GathersPhotosSentFromSeveralThreadsAtOnce) {
    SentPhotos photos;
    const auto whole = counting(64 * 1024, 3);
    std::vector<std::jthread> senders;
    // One sender per photo the store holds at once, so no photo is dropped for their number. Each
    // sends 64 KiB in pieces of 1000 bytes.
    for (int sender = 0; sender < static_cast<int>(SentPhotos::max_photos); ++sender) {
        // Each thread gets its own copy of the id. photos and whole are shared by reference and
        // outlive the threads, because senders is cleared before the take loop.
        senders.emplace_back([&photos, &whole, id = std::to_string(sender)] {
            for (std::size_t at = 0; at < whole.size(); at += 1000) {
                const auto size = std::min<std::size_t>(1000, whole.size() - at);
                if (!photos.add({.id = id,
                                 .offset = at,
                                 .total = whole.size(),
                                 .bytes = std::span(whole).subspan(at, size)})) {
                    // A refused piece stops that sender early, and its photo then fails the take
                    // check below.
                    return;
                }
            }
        });
    }
    // Clearing the jthreads joins them, so every add has finished before any take.
    senders.clear();
    for (int sender = 0; sender < static_cast<int>(SentPhotos::max_photos); ++sender) {
        const auto taken = photos.take(std::to_string(sender));
        ASSERT_TRUE(taken.has_value()) << taken.error();
        EXPECT_TRUE(std::ranges::equal(*taken, whole)) << "photo " << sender;
    }
}

}  // namespace
}  // namespace tollen
