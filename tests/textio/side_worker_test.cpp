#include "textio/side_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "textio/memory_pages.hpp"

namespace textio {
namespace {

TEST(SideWorker, RunsEveryJobInOrderBeforeWaitAndItsEndReturn) {
  std::vector<int> order;  // written by the worker alone until wait() returns
  {
    SideWorker worker;
    for (int k = 0; k < 100; ++k) worker.post([&order, k] { order.push_back(k); });
    worker.wait();
    ASSERT_EQ(100u, order.size());
    for (int k = 0; k < 100; ++k) EXPECT_EQ(k, order[static_cast<std::size_t>(k)]);
    worker.post([&order] { order.push_back(100); });
  }
  EXPECT_EQ(101u, order.size());  // the end waits for the jobs posted before it
}

TEST(SideWorker, WaitWithoutJobsReturns) {
  SideWorker worker;
  worker.wait();
  std::atomic<int> runs = 0;
  worker.post([&runs] { ++runs; });
  worker.wait();
  worker.wait();
  EXPECT_EQ(1, runs);
}

TEST(PageMemory, PagesProvidedOnASecondThreadReadZeroAndKeepWhatIsWritten) {
  // Pages are provided while the main thread writes into the same memory.
  PageMemory memory(3 * huge_page_bytes);
  auto* bytes = static_cast<unsigned char*>(memory.get());
  SideWorker worker;
  for (std::size_t page = 0; page < 3; ++page) {
    worker.post([p = bytes + page * huge_page_bytes] { provide_pages(p, huge_page_bytes); });
  }
  for (std::size_t i = 0; i < memory.size(); i += 4096) bytes[i] = static_cast<unsigned char>(i / 4096 % 251 + 1);
  worker.wait();
  for (std::size_t i = 0; i < memory.size(); i += 4096) {
    ASSERT_EQ(static_cast<unsigned char>(i / 4096 % 251 + 1), bytes[i]) << i;
    ASSERT_EQ(0, bytes[i + 1]) << i;
  }
}

}  // namespace
}  // namespace textio
