#include "host/job_threads.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace diarygen {
namespace {

// When the system gives no descriptor for the threads to be told by, every job runs on the
// calling thread, once.
TEST(JobThreads, JobsRunOnTheCallerWhenNoThreadsCanStart) {
  rlimit limit;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit lowered = limit;
  lowered.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> taken;
  for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
    taken.push_back(fd);
  }
  job_threads workers(8);
  std::vector<std::atomic<int>> runs(100);
  std::atomic<bool> elsewhere{false};
  const std::thread::id caller = std::this_thread::get_id();
  run_jobs(runs.size(), workers, [&](std::size_t i, const std::atomic<bool>&) {
    ++runs[i];
    if (std::this_thread::get_id() != caller) elsewhere = true;
  });
  for (const int fd : taken) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], 1) << i;
  EXPECT_FALSE(elsewhere);
}

}  // namespace
}  // namespace diarygen
