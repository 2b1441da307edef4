#include "package/CacheBudget.h"

#include <unistd.h>

#include <algorithm>

namespace glimmer {

uint64_t DefaultCacheBudget(uint64_t physicalBytes) {
  // Without a figure from the system, assume a small machine of 1 GB.
  const uint64_t physical = physicalBytes > 0 ? physicalBytes : kMaxDefaultCacheBudget;
  return std::min(physical / 4, kMaxDefaultCacheBudget);
}

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint64_t LoadCacheBudget(RegistryStore& store, const std::string& key, uint64_t physicalBytes) {
  try {
    if (auto mb = store.ReadInteger(key, kCacheBudgetName); mb && *mb > 0) return uint64_t{*mb} << 20;
  } catch (const RegistryError&) {
    // A damaged store or a string value leaves the default, as for every setting.
  }
  return DefaultCacheBudget(physicalBytes);
}

void StoreCacheBudget(RegistryStore& store, const std::string& key, uint32_t megabytes) {
  store.WriteInteger(key, kCacheBudgetName, megabytes);
}

}  // namespace glimmer
