// The log's capture buffer stays bounded however long a run goes on, and keeps the newest lines.
#include "platform/log/Log.h"

#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

using LogCaptureTest = test::QuietLog;

TEST_F(LogCaptureTest, CaptureKeepsTheNewestLinesWithinItsLimit) {
  const size_t total = log::CaptureLimit * 3 + 17;
  size_t largest = 0;
  for (size_t i = 0; i < total; ++i) {
    log::Info("line {}", i);
    largest = std::max(largest, log::Captured().size());
  }
  EXPECT_LE(largest, log::CaptureLimit);
  const auto& lines = log::Captured();
  ASSERT_GE(lines.size(), log::CaptureLimit / 2);
  EXPECT_EQ(lines.back().text, fmt::format("line {}", total - 1));
  // Oldest first, with no gap: the buffer drops only from its old end.
  const size_t first = total - lines.size();
  for (size_t i = 0; i < lines.size(); i += 997) EXPECT_EQ(lines[i].text, fmt::format("line {}", first + i));
  EXPECT_GT(first, 0u) << "nothing was dropped";
  EXPECT_TRUE(log::Contains(fmt::format("line {}", total - 1)));
  log::Error("the last one");
  EXPECT_EQ(log::ErrorCount(), 1u);
}

}  // namespace
}  // namespace engine
