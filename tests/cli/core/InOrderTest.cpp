#include "core/InOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

using orlabrix::cli::runInOrder;

namespace {

struct Spread
{
    const char* name;
    std::size_t items;
    int threads;
};

void PrintTo(const Spread& c, std::ostream* out)
{
    *out << c.name;
}

class InOrder : public ::testing::TestWithParam<Spread>
{};

// Every item once, in the order of the index, whatever the order the threads end in;
// the count of items made never goes back and reaches them all.
TEST_P(InOrder, HandsEveryItemOverOnceInOrder)
{
    const Spread spread = GetParam();
    std::atomic<std::size_t> othersMade{0};
    const std::size_t together =
        std::min<std::size_t>(spread.items, static_cast<std::size_t>(std::max(spread.threads, 1)));
    std::vector<std::size_t> handedOver;
    std::vector<std::size_t> told;
    runInOrder<std::unique_ptr<std::size_t>>(
        spread.items, spread.threads,
        [&](std::size_t index, const auto&) {
            // The first item ends only once the others started beside it are made, so
            // that it is handed over after them only if the order is kept.
            if (index == 0) {
                while (othersMade < together - 1)
                    std::this_thread::yield();
            } else {
                ++othersMade;
            }
            return std::make_unique<std::size_t>(index * 7);
        },
        [&](std::size_t index, std::unique_ptr<std::size_t> value) {
            EXPECT_EQ(*value, index * 7);
            handedOver.push_back(index);
            return true;
        },
        [&](std::size_t made) { told.push_back(made); });

    std::vector<std::size_t> expected(spread.items);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    EXPECT_EQ(handedOver, expected);
    if (spread.items == 0) {
        EXPECT_TRUE(told.empty());
        return;
    }
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), spread.items);
}

INSTANTIATE_TEST_SUITE_P(Spreads, InOrder,
                         ::testing::Values(Spread{"none", 0, 4}, Spread{"one", 1, 4}, Spread{"OneThread", 9, 1},
                                           Spread{"ThreadAnItem", 8, 8}, Spread{"FewerThreads", 200, 3},
                                           Spread{"MoreThreadsThanItems", 3, 16}, Spread{"NoThreadAsked", 5, 0}),
                         [](const ::testing::TestParamInfo<Spread>& testCase) {
                             return std::string(testCase.param.name);
                         });

// A hand-over that refuses stops the run: nothing after it is handed over, and the
// work under way is told to give up rather than be waited for to its end.
TEST(InOrderStop, RefusedHandOverStopsTheWork)
{
    std::atomic<bool> gaveUp{false};
    std::atomic<bool> secondStarted{false};
    std::vector<std::size_t> handedOver;
    runInOrder<int>(
        100, 2,
        [&](std::size_t index, const std::atomic<bool>& stopped) {
            // Bounds that only a run that never stops reaches.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            if (index == 0) {
                // The first is handed over only once the second is under way, so that
                // the refusal meets work in progress.
                while (!secondStarted && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
            } else if (index == 1) {
                secondStarted = true;
                while (!stopped && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                gaveUp = stopped.load();
            }
            return static_cast<int>(index);
        },
        [&](std::size_t index, int) {
            handedOver.push_back(index);
            return false;
        },
        [](std::size_t) {});
    EXPECT_EQ(handedOver, std::vector<std::size_t>{0});
    EXPECT_TRUE(gaveUp);
}

} // namespace
