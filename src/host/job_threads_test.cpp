#include "host/job_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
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
    job_threads workers(threads);
    run_jobs_in_order(
        kJobs, workers,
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

// Calls one after another, with fewer jobs than threads too, each run every job once, and on
// the same threads from call to call: a thread met for the first time is counted once.
TEST(JobThreads, ThreadsAreKeptFromCallToCall) {
  job_threads workers(8);
  std::atomic<int> threads_met{0};
  for (const std::size_t jobs : {100u, 3u, 1u, 2u, 500u, 8u, 9u, 40u}) {
    std::vector<std::atomic<int>> runs(jobs);
    run_jobs(jobs, workers, [&](std::size_t i, const std::atomic<bool>&) {
      thread_local bool met = false;
      if (!met) ++threads_met;
      met = true;
      ++runs[i];
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
    for (std::size_t i = 0; i < jobs; ++i) EXPECT_EQ(runs[i], 1) << jobs << " jobs, job " << i;
  }
  EXPECT_LE(threads_met, 8 + 1);  // the workers, and the caller for the call of one job
}

// beside runs on the calling thread while the jobs run (after them on one thread), and what it
// throws comes once every job has ended, after what a job threw.
TEST(JobThreads, BesideRunsOnTheCallerWhileTheJobsRun) {
  constexpr std::size_t kJobs = 40;
  for (const unsigned threads : {1u, 8u}) {
    job_threads workers(threads);
    const bool on_threads = workers.count() > 1;  // not on Windows, where jobs run in turn
    std::atomic<bool> beside_began{false};
    std::atomic<bool> waited_in_vain{false};
    std::atomic<std::size_t> jobs_done{0};
    std::size_t done_when_beside_began = 0;
    bool beside_elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    const auto job = [&](std::size_t i, const std::atomic<bool>&) {
      // The first job waits, a while at most, until beside has begun.
      if (on_threads && i == 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!beside_began && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!beside_began) waited_in_vain = true;
      }
      ++jobs_done;
    };
    const auto beside = [&] {
      done_when_beside_began = jobs_done;
      beside_elsewhere = std::this_thread::get_id() != caller;
      beside_began = true;
    };
    run_jobs(kJobs, workers, job, beside);
    EXPECT_EQ(jobs_done, kJobs) << threads;
    EXPECT_FALSE(beside_elsewhere) << threads;
    EXPECT_FALSE(waited_in_vain) << threads;
    // On one thread beside comes after every job; on more, before the first has ended.
    if (!on_threads) {
      EXPECT_EQ(done_when_beside_began, kJobs);
    } else {
      EXPECT_LT(done_when_beside_began, kJobs);
    }

    for (const bool job_throws : {false, true}) {
      jobs_done = 0;
      std::string thrown;
      try {
        run_throwing_jobs(
            kJobs, workers,
            [&](std::size_t i, const std::atomic<bool>&) {
              ++jobs_done;
              if (job_throws && i == 7) throw std::runtime_error("job");
            },
            [] { throw std::runtime_error("beside"); });
      } catch (const std::runtime_error& e) {
        thrown = e.what();
      }
      EXPECT_EQ(thrown, job_throws ? "job" : "beside") << threads;
      EXPECT_EQ(jobs_done, kJobs) << threads;
    }
  }
}

}  // namespace
}  // namespace diarygen
