// The byte budget of the slideshow's picture cache: a quarter of physical
// memory, at most 1 GB, unless the saver's settings key holds a value
// "PictureCacheMB" (DWORD, megabytes) of its own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/RegistryStore.h"

namespace glimmer {

inline constexpr const char* kCacheBudgetName = "PictureCacheMB";
inline constexpr uint64_t kMaxDefaultCacheBudget = uint64_t{1} << 30;

uint64_t DefaultCacheBudget(uint64_t physicalBytes);
// Physical memory of this machine in bytes; 0 when the system does not say.
uint64_t PhysicalMemoryBytes();
// The stored budget under key, or the default; a missing, zero, unreadable or
// mistyped value gives the default.
uint64_t LoadCacheBudget(RegistryStore& store, const std::string& key, uint64_t physicalBytes);
// Stores the budget in megabytes; 0 stands for the default.
void StoreCacheBudget(RegistryStore& store, const std::string& key, uint32_t megabytes);

}  // namespace glimmer
