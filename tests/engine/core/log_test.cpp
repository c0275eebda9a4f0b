/*
 * Threads started together write alternating plain and warning lines into one capture, and after
 * the join the captured text is parsed back to check totals, order and levels.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Several threads log at once into one capture: nothing is lost or torn, each thread's lines
// keep their order, and each thread counts only its own warnings.
TEST(Log, LinesFromManyThreadsAreWholeAndInOrderPerThread) {
    constexpr int THREADS = 4;
    constexpr int LINES = 200;
    engine::LogCapture log;
    // Sized before the threads start, so each one writes its own slot without a lock or a
    // reallocation.
    std::vector<size_t> counted(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &counted] {
            const size_t before = engine::thread_warning_count();
            for (int i = 0; i < LINES; ++i) {
                const std::string line = "[Prueba] " + std::to_string(t) + " " + std::to_string(i);
                if (i % 2) {
                    engine::log_warning(line);
                } else {
                    engine::log(line);
                }
            }
            counted[size_t(t)] = engine::thread_warning_count() - before;
        });
    }
    // Both the capture and the counts are read only after every writer has finished.
    for (auto& th : threads) th.join();

    ASSERT_EQ(log.lines().size(), size_t(THREADS * LINES));
    std::vector<int> next(THREADS, 0);
    for (const auto& line : log.lines()) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.text.c_str(), "[Prueba] %d %d", &t, &i), 2) << line.text;
        ASSERT_TRUE(t >= 0 && t < THREADS) << line.text;
        // Lines of different threads may interleave freely: "0 0", "1 0", "0 1" passes, while "0
        // 1" ahead of "0 0" fails.
        EXPECT_EQ(i, next[size_t(t)]++) << line.text;
        EXPECT_EQ(line.level, i % 2 ? engine::LogLevel::WARNING : engine::LogLevel::INFO);
    }
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(next[size_t(t)], LINES);
        // Odd indices warn, so 200 lines give 100 warnings per thread and 400 in the capture.
        EXPECT_EQ(counted[size_t(t)], size_t(LINES / 2));
    }
    EXPECT_EQ(log.warnings().size(), size_t(THREADS * LINES / 2));
}

}  // namespace
