#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/PixelMemory.h"

namespace glimmer {
namespace {

// 2048 x 1024 pixels: exactly the size from which blocks are mapped.
constexpr int kW = 2048;
constexpr int kH = 1024;

size_t OpenFiles() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Another mapping of the block's file sees the bitmap's pixels: what the X
// server reads is what was drawn.
TEST(PixelMemoryTest, LargeBlockIsZeroAndSharedThroughItsFile) {
  Bitmap32 b(kW, kH);
  const std::optional<SharedPixelBlock> block = FindSharedPixelBlock(b.Bits());
  ASSERT_TRUE(block.has_value());
  EXPECT_GE(block->Bytes, static_cast<size_t>(b.Stride()) * kH);
  EXPECT_EQ(b.At(kW - 1, kH - 1), 0u);
  b.Set(5, 700, 0xFF123456u);

  const int fd = DuplicatePixelBlockFd(b.Bits(), block->Id);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), block->Bytes);
  void* view = mmap(nullptr, block->Bytes, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(view, MAP_FAILED);
  EXPECT_EQ(static_cast<const Pixel*>(view)[700 * kW + 5], 0xFF123456u);
  munmap(view, block->Bytes);
  close(fd);
}

TEST(PixelMemoryTest, SmallBlocksAndInnerAddressesAreNotShared) {
  Bitmap32 small(kW, kH / 2);
  EXPECT_FALSE(FindSharedPixelBlock(small.Bits()).has_value());
  Bitmap32 large(kW, kH);
  EXPECT_FALSE(FindSharedPixelBlock(large.Row(1)).has_value());
  EXPECT_FALSE(FindSharedPixelBlock(nullptr).has_value());
  EXPECT_EQ(DuplicatePixelBlockFd(small.Bits(), 1), -1);
}

// A freed block leaves the registry and closes its file; a new block, even
// at the same address, has a new id, so that a segment attached for the old
// one is never taken for it.
TEST(PixelMemoryTest, FreedBlockIsForgottenAndIdsAreNotReused) {
  const size_t filesBefore = OpenFiles();
  const void* base = nullptr;
  uint64_t id = 0;
  {
    Bitmap32 b(kW, kH);
    base = b.Bits();
    id = FindSharedPixelBlock(base)->Id;
    EXPECT_EQ(OpenFiles(), filesBefore + 1);
  }
  EXPECT_EQ(OpenFiles(), filesBefore);
  EXPECT_EQ(DuplicatePixelBlockFd(base, id), -1);
  Bitmap32 again(kW, kH);
  const std::optional<SharedPixelBlock> next = FindSharedPixelBlock(again.Bits());
  ASSERT_TRUE(next.has_value());
  EXPECT_NE(next->Id, id);
  EXPECT_EQ(DuplicatePixelBlockFd(again.Bits(), id), -1);
}

// Workers allocate and free their bitmaps while the main thread asks.
TEST(PixelMemoryTest, RegistryAnswersEachThreadForItsOwnBlocks) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 20; ++i) {
        Bitmap32 b(kW, kH + i);
        const std::optional<SharedPixelBlock> block = FindSharedPixelBlock(b.Bits());
        if (!block || block->Bytes < static_cast<size_t>(b.Stride()) * b.Height()) ++failures[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace glimmer
