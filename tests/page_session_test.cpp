/*
 * Tests PageSession::kept<T>(), which returns one object per type for each session: repeated calls
 * give the same address, other types and other sessions get their own default-made objects, and
 * first calls made at once from eight threads all receive the same one.
 */
#include "shell/page/page_session.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tollen {
namespace {

struct Counter {
    int value = 0;
};
struct Other {
    int value = 0;
};

TEST(PageSession, KeepsOneOfEachTypeForItsPageAlone) {
    shell::PageSession page;
    shell::PageSession next_page;
    page.kept<Counter>().value = 3;
    EXPECT_EQ(page.kept<Counter>().value, 3) << "the same one on every use";
    EXPECT_EQ(&page.kept<Counter>(), &page.kept<Counter>());
    EXPECT_EQ(page.kept<Other>().value, 0) << "each type its own";
    EXPECT_EQ(next_page.kept<Counter>().value, 0) << "each page its own";
}

TEST(PageSession, MakesOneOnFirstUseFromManyThreadsAtOnce) {
    shell::PageSession page;
    std::atomic<bool> go = false;
    std::vector<Counter*> seen(8);
    std::vector<std::jthread> threads;
    for (std::size_t index = 0; index < seen.size(); ++index) {
        threads.emplace_back([&, index] {
            while (!go) {
                std::this_thread::yield();
            }
            seen[index] = &page.kept<Counter>();
        });
    }
    go = true;
    // Clearing the jthreads joins each of them, so every slot of seen is written before the loop
    // below compares it.
    threads.clear();
    for (auto* each : seen) {
        EXPECT_EQ(each, seen.front());
    }
}

}  // namespace
}  // namespace tollen
