#pragma once
// A second thread for the system's work that the main thread hands off and
// goes on meanwhile: blocks of a file written behind or read ahead, memory
// provided ahead of its use. Jobs run in the order they were posted; the
// worker's end waits for the jobs posted before it. Where no thread can be
// started, each job runs at once on the thread that posts it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace textio {

class SideWorker {
 public:
  SideWorker() = default;
  SideWorker(const SideWorker&) = delete;
  SideWorker& operator=(const SideWorker&) = delete;
  ~SideWorker();

  void post(std::function<void()> job);
  // Returns when every job posted so far has run.
  void wait() { wait_until_pending(0); }
  // Returns when at most `jobs` of those posted have not yet run.
  void wait_until_pending(std::size_t jobs);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool busy_ = false;  // a job is running
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  bool failed_ = false;  // no thread could be started
  std::thread thread_;
};

}  // namespace textio
