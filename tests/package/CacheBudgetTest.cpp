/*
 * Checks how the cache budget is derived from the memory size, and how a stored value takes its
 * place until it is 0 or of the wrong type.
 */
#include <gtest/gtest.h>

#include "package/CacheBudget.h"
#include "platform/MemoryRegistryStore.h"

namespace glimmer {
namespace {

TEST(CacheBudget, AQuarterOfMemoryAtMostOneGigabyteUnlessStored) {
  // 2 GiB / 4 is 512 MiB; 64 GiB would give 16 and is capped at 1. A size of 0 gives 256 MiB.
  EXPECT_EQ(DefaultCacheBudget(uint64_t{2} << 30), uint64_t{512} << 20);
  EXPECT_EQ(DefaultCacheBudget(uint64_t{64} << 30), uint64_t{1} << 30);
  EXPECT_EQ(DefaultCacheBudget(0), uint64_t{256} << 20);

  MemoryRegistryStore store;
  const std::string key = "\\Software\\Lumenforge\\Show";
  EXPECT_EQ(LoadCacheBudget(store, key, uint64_t{8} << 30), uint64_t{1} << 30);
  StoreCacheBudget(store, key, 300);
  EXPECT_EQ(LoadCacheBudget(store, key, uint64_t{8} << 30), uint64_t{300} << 20);
  StoreCacheBudget(store, key, 0);  // 0 stands for the default
  EXPECT_EQ(LoadCacheBudget(store, key, uint64_t{8} << 30), uint64_t{1} << 30);
  store.WriteString(key, kCacheBudgetName, "many");  // wrong type: the default
  EXPECT_EQ(LoadCacheBudget(store, key, uint64_t{8} << 30), uint64_t{1} << 30);
}

}  // namespace
}  // namespace glimmer
