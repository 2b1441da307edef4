#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/PixelMemory.h"

namespace glimmer {
namespace {

// 1024 x 1024 pixels: exactly the size from which blocks are mapped.
constexpr int kW = 1024;
constexpr int kH = 1024;

size_t OpenFiles() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

void Paint(Bitmap32& b, Pixel seed) {
  for (int y = 0; y < b.Height(); y += 7)
    for (int x = 0; x < b.Width(); x += 5) b.Set(x, y, seed + static_cast<Pixel>(y * b.Width() + x));
}

bool Painted(const Bitmap32& b, Pixel seed) {
  for (int y = 0; y < b.Height(); y += 7)
    for (int x = 0; x < b.Width(); x += 5)
      if (b.At(x, y) != seed + static_cast<Pixel>(y * b.Width() + x)) return false;
  return true;
}

// A block made shareable keeps its address and pixels, and another mapping
// of its file sees what is drawn afterwards: what the X server reads is what
// was drawn.
TEST(PixelMemoryTest, ABlockMadeShareableStaysInPlaceAndIsSeenThroughItsFile) {
  Bitmap32 b(kW, kH);
  EXPECT_FALSE(FindSharedPixelBlock(b.Bits()).has_value()) << "shared before it was asked";
  Paint(b, 0xFF000000u);
  const Pixel* base = b.Bits();
  const std::optional<SharedPixelBlock> block = SharePixelBlock(base);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(b.Bits(), base);
  EXPECT_TRUE(Painted(b, 0xFF000000u));
  EXPECT_EQ(b.At(kW - 1, kH - 1), 0u);
  EXPECT_GE(block->Bytes, static_cast<size_t>(b.Stride()) * kH);
  EXPECT_EQ(SharePixelBlock(base)->Id, block->Id);
  EXPECT_EQ(FindSharedPixelBlock(base)->Id, block->Id);

  b.Set(5, 700, 0x01234567u);
  const int fd = DuplicatePixelBlockFd(base, block->Id);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), block->Bytes);
  void* view = mmap(nullptr, block->Bytes, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(view, MAP_FAILED);
  EXPECT_EQ(static_cast<const Pixel*>(view)[700 * kW + 5], 0x01234567u);
  EXPECT_EQ(static_cast<const Pixel*>(view)[7 * kW + 10], 0xFF000000u + 7 * kW + 10);
  munmap(view, block->Bytes);
  close(fd);
}

TEST(PixelMemoryTest, SmallBlocksAndInnerAddressesCannotBeShared) {
  Bitmap32 small(kW, kH - 1);
  EXPECT_FALSE(SharePixelBlock(small.Bits()).has_value());
  Bitmap32 large(kW, kH);
  EXPECT_FALSE(SharePixelBlock(large.Row(1)).has_value());
  EXPECT_FALSE(SharePixelBlock(nullptr).has_value());
  EXPECT_FALSE(FindSharedPixelBlock(large.Bits()).has_value());
  EXPECT_EQ(DuplicatePixelBlockFd(small.Bits(), 1), -1);
  EXPECT_EQ(DuplicatePixelBlockFd(large.Bits(), 1), -1);
}

// A freed block leaves the registry and closes its file; a new block, even
// at the same address, has a new id, so that a segment attached for the old
// one is never taken for it.
TEST(PixelMemoryTest, FreedBlockIsForgottenAndIdsAreNotReused) {
  const void* base = nullptr;
  uint64_t id = 0;
  size_t filesWhileShared = 0;
  {
    Bitmap32 b(kW, kH);
    base = b.Bits();
    id = SharePixelBlock(base)->Id;
    filesWhileShared = OpenFiles();
  }
  EXPECT_EQ(OpenFiles(), filesWhileShared - 1);
  EXPECT_FALSE(FindSharedPixelBlock(base).has_value());
  EXPECT_EQ(DuplicatePixelBlockFd(base, id), -1);
  Bitmap32 again(kW, kH);
  const std::optional<SharedPixelBlock> next = SharePixelBlock(again.Bits());
  ASSERT_TRUE(next.has_value());
  EXPECT_NE(next->Id, id);
  EXPECT_EQ(DuplicatePixelBlockFd(again.Bits(), id), -1);
}

// A freed block is the next block of its size, cleared; a block of another
// size never takes it.
TEST(PixelMemoryTest, AFreedBlockComesBackClearedForTheNextBitmapOfItsSize) {
  constexpr int kOddH = kH + 100;  // sizes no other test frees
  const size_t bytes = static_cast<size_t>(kW) * kOddH * 4;
  const size_t keptBefore = KeptPixelBytes();
  const Pixel* base = nullptr;
  {
    Bitmap32 b(kW, kOddH);
    Paint(b, 0xFF000000u);
    base = b.Bits();
  }
  EXPECT_EQ(KeptPixelBytes(), keptBefore + bytes);
  Bitmap32 other(kW, kOddH + 1);
  EXPECT_NE(other.Bits(), base);
  Bitmap32 again(kW, kOddH);
  EXPECT_EQ(again.Bits(), base);
  EXPECT_EQ(KeptPixelBytes(), keptBefore);
  for (int y = 0; y < kOddH; y += 3)
    for (int x = 0; x < kW; x += 7) ASSERT_EQ(again.At(x, y), 0u) << x << "," << y;
}

// A shared block may still be read by another process: it is given back.
TEST(PixelMemoryTest, ASharedBlockIsNotKept) {
  const size_t keptBefore = KeptPixelBytes();
  {
    Bitmap32 b(kW, kH + 200);
    ASSERT_TRUE(SharePixelBlock(b.Bits()).has_value());
  }
  EXPECT_EQ(KeptPixelBytes(), keptBefore);
}

// Blocks faulted in ahead are zero and serve the next allocations of their
// size; kept blocks never exceed their bound, the newest staying.
TEST(PixelMemoryTest, PrefaultedBlocksServeTheNextAllocationsAndKeptBytesStayBounded) {
  constexpr int kOddH = kH + 300;
  const size_t bytes = static_cast<size_t>(kW) * kOddH * 4;
  const size_t keptBefore = KeptPixelBytes();
  ASSERT_EQ(PrefaultPixelMemory(bytes, 2), 2);
  EXPECT_EQ(KeptPixelBytes(), keptBefore + 2 * bytes);
  EXPECT_EQ(PrefaultPixelMemory(4096, 2), 0) << "small blocks come from calloc";
  {
    Bitmap32 a(kW, kOddH), b(kW, kOddH);
    EXPECT_EQ(KeptPixelBytes(), keptBefore);
    for (int y = 0; y < kOddH; y += 5) ASSERT_EQ(a.At(y % kW, y) | b.At(kW - 1 - y % kW, y), 0u);
  }

  constexpr int kBigH = 12 * 1024;  // 48 MiB: three exceed the bound
  const Pixel* newest = nullptr;
  {
    std::vector<Bitmap32> big(3);
    for (Bitmap32& b : big) b.SetSizeUninit(kW, kBigH);
    newest = big.back().Bits();
  }  // freed front to back
  EXPECT_LE(KeptPixelBytes(), pixel_memory::kKeptBytes);
  Bitmap32 again(kW, kBigH);
  EXPECT_EQ(again.Bits(), newest);
  EXPECT_EQ(PrefaultPixelMemory(pixel_memory::kKeptBytes, 1), 0) << "nothing kept is given up for a prefault";
}

// A stopped prefault keeps nothing: the saver's exit does not wait for a
// worker of idle priority to finish its blocks.
TEST(PixelMemoryTest, AStoppedPrefaultKeepsNothing) {
  const size_t bytes = static_cast<size_t>(kW) * (kH + 100) * 4;
  const size_t keptBefore = KeptPixelBytes();
  const std::atomic<bool> stop{true};
  EXPECT_EQ(PrefaultPixelMemory(bytes, 2, &stop), 0);
  EXPECT_EQ(KeptPixelBytes(), keptBefore);
}

// Workers allocate, share and free their bitmaps at the same time.
TEST(PixelMemoryTest, BlocksOfSeveralThreadsAreSharedEachWithItsOwnPixels) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 10; ++i) {
        Bitmap32 b(kW, kH + i);
        const Pixel seed = static_cast<Pixel>(t) << 24;
        Paint(b, seed);
        const std::optional<SharedPixelBlock> block = SharePixelBlock(b.Bits());
        if (!block || block->Bytes < static_cast<size_t>(b.Stride()) * b.Height() || !Painted(b, seed)) ++failures[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace glimmer
