/*
 * Runs posted jobs in order on one thread, which the first post starts. The mutex guards the queue
 * and the busy and stopping flags; wake_ signals new work or the stop, and done_ a finished job.
 */
#include "textio/side_worker.hpp"

#include <system_error>
#include <utility>

namespace textio {

SideWorker::~SideWorker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SideWorker::post(std::function<void()> job) {
  if (!thread_.joinable() && !failed_) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      failed_ = true;
    }
  }
  if (failed_) {
    job();
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SideWorker::wait_until_pending(std::size_t jobs) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this, jobs] { return jobs_.size() + (busy_ ? 1 : 0) <= jobs; });
}

void SideWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // The queue is tested, not stopping_, so jobs still queued at the stop run first.
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    // Frees what the job captured before busy_ falls, so no waiter returns while it still lives.
    job = nullptr;
    lock.lock();
    busy_ = false;
    done_.notify_all();
  }
}

}  // namespace textio
