#include "host/job_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace diarygen {
namespace {

// Each job is told of in order, on the calling thread, only once it has ended, and the first is
// told of while later jobs still wait for it to be told: the telling goes on beside the jobs.
TEST(JobThreads, EndedJobsAreToldOfInOrderWhileLaterOnesRun) {
  constexpr std::size_t kJobs = 300;
  for (const unsigned threads : {1u, 8u}) {
    const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[kJobs]());
    std::atomic<bool> first_told{false};
    std::atomic<bool> later_waited_in_vain{false};
    std::vector<std::size_t> told;
    bool told_before_done = false;
    bool told_elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    run_jobs_in_order(
        kJobs, threads,
        [&](std::size_t i, const std::atomic<bool>&) {
          // The last jobs wait, a while at most, until the first has been told of.
          if (threads > 1 && i >= kJobs - 4) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!first_told && std::chrono::steady_clock::now() < until) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!first_told) later_waited_in_vain = true;
          }
          if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          done[i] = true;
        },
        [&](std::size_t i) {
          told_before_done = told_before_done || !done[i];
          told_elsewhere = told_elsewhere || std::this_thread::get_id() != caller;
          told.push_back(i);
          first_told = true;
        });
    ASSERT_EQ(told.size(), kJobs) << threads;
    for (std::size_t i = 0; i < kJobs; ++i) EXPECT_EQ(told[i], i) << threads;
    EXPECT_FALSE(told_before_done) << threads;
    EXPECT_FALSE(told_elsewhere) << threads;
    EXPECT_FALSE(later_waited_in_vain) << threads;
  }
}

}  // namespace
}  // namespace diarygen
