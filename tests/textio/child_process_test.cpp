/*
 * Runs small pieces of work in child processes and checks what the parent gets back. Each test
 * hands run() the work and a time limit; run() starts the child, reads until the output ends or a
 * read fails, then calls finish() for the ending. The tests compare the Outcome it returns, and
 * are skipped on Windows.
 */
#include "textio/child_process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/platform.hpp"
#include "tests/support/slowdown.hpp"

namespace textio {
namespace {

using Clock = ChildProcess::Clock;

// What a child wrote before its output ended, and how it ended.
struct Outcome {
  std::string output;
  // 0, or the errno value of the read that stopped the loop, ETIMEDOUT once the deadline passed.
  int read_error = 0;
  ChildEnd end;
};

Outcome run(const std::function<void(ChildOutput&)>& work, std::chrono::milliseconds deadline) {
  Outcome o;
  ChildProcess child;
  EXPECT_EQ(0, child.start(work));
  const auto until = Clock::now() + deadline;
  char block[4096];
  // got starts at 1 only to enter the loop; 0 bytes without an error means the end of the output.
  // The append also follows a failed read, so read() must set got then too, or a stale count would
  // be appended.
  for (std::size_t got = 1; got > 0 && o.read_error == 0;) {
    o.read_error = child.read(block, sizeof block, got, until);
    o.output.append(block, got);
  }
  // After a timed-out read no more time is granted; otherwise the child has the rest of the same
  // deadline to end.
  o.end = child.finish(o.read_error == ETIMEDOUT ? Clock::now() : until);
  return o;
}

TEST(ChildProcess, HandsBackItsOutputAndTellsHowItEnded) {
  if (test_support::on_windows) GTEST_SKIP() << "no child processes on Windows";
  const auto limit = std::chrono::seconds(test_support::scaled_seconds(60));
  // More than a pipe holds, so that the child waits for the parent's reading.
  const std::string long_output(1 << 20, 'x');
  // 1048576 bytes take at least 256 reads of 4096, so this also checks that the blocks are joined
  // in order.
  const Outcome written = run([&](ChildOutput& out) { (void)out.write(long_output); }, limit);
  EXPECT_EQ(0, written.read_error);
  EXPECT_EQ(long_output, written.output);
  EXPECT_EQ(ChildEnd::Kind::exited, written.end.kind);
  EXPECT_EQ(0, written.end.code);

  const Outcome crashed = run(
      [](ChildOutput& out) {
        (void)out.write("before");
        std::raise(SIGSEGV);
      },
      limit);
  // Text written before the signal must still arrive, and the code is then the signal's number,
  // not an exit status.
  EXPECT_EQ("before", crashed.output);
  EXPECT_EQ(ChildEnd::Kind::signalled, crashed.end.kind);
  EXPECT_EQ(SIGSEGV, crashed.end.code);

  // An exception leaving the work must show as exit status 1, not as the abort signal of an
  // uncaught exception.
  const Outcome thrown = run([](ChildOutput&) { throw std::runtime_error("no"); }, limit);
  EXPECT_EQ(ChildEnd::Kind::exited, thrown.end.kind);
  EXPECT_EQ(1, thrown.end.code);
}

TEST(ChildProcess, KilledOnceItsDeadlinePassed) {
  if (test_support::on_windows) GTEST_SKIP() << "no child processes on Windows";
  const Outcome looping = run(
      [](ChildOutput& out) {
        (void)out.write("started");
        // The work never returns, so its output stays open and only the deadline can end the
        // parent's reading.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      },
      std::chrono::milliseconds(300));
  EXPECT_EQ("started", looping.output);
  EXPECT_EQ(ETIMEDOUT, looping.read_error);
  EXPECT_EQ(ChildEnd::Kind::timed_out, looping.end.kind);
}

}  // namespace
}  // namespace textio
