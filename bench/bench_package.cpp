// Package open time against package size (table length and item data size),
// and item extraction throughput.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "package/ItemExtraction.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"

namespace {

using namespace glimmer;

// A scratch folder removed at exit.
struct Scratch {
  // mkdtemp overwrites the six X characters in place, so the template has to sit in a writable
  // string. dir is assigned only after the folder exists; on failure the program aborts and no
  // benchmark runs without a scratch folder.
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pkgbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
  }
  ~Scratch() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

std::string ScratchFile(const std::string& name) {
  // Created on the first call and shared by all benchmarks in the process, so two files with
  // different content need different names.
  static Scratch scratch;
  return scratch.dir + "/" + name;
}

// Linear congruential generator with a fixed start, so equal n gives equal bytes in every run. The
// byte comes from bits 16 to 23 because the lowest bits of such a generator repeat after short
// periods; the first x is 1103527590, which gives 198.
std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// A saver with count stored items of itemBytes each.
std::string MakeSaver(int count, size_t itemBytes) {
  const std::string path = ScratchFile("saver-" + std::to_string(count) + "-" + std::to_string(itemBytes));
  // The name carries both parameters and the content depends on nothing else, so a repeated call,
  // as when the library reruns a benchmark to settle its iteration count, reuses the file.
  if (std::filesystem::exists(path)) return path;
  PackageContent c;
  c.ExtraData[kTitleText] = "Bench";
  const auto data = Noise(itemBytes);
  for (int i = 0; i < count; ++i) {
    ImageItem item;
    item.Entry.Ext.Set(".jpg");
    item.Data = data;
    item.Compress = false;
    c.Images.push_back(std::move(item));
  }
  const auto pkg = WritePackage(c);
  std::ofstream out(path, std::ios::binary);
  // Four bytes ahead of the package, so its data does not start at offset 0 of the file.
  out.write("stub", 4);
  out.write(reinterpret_cast<const char*>(pkg.data()), static_cast<std::streamsize>(pkg.size()));
  return path;
}

void BM_ReadPackage_TableLength(benchmark::State& state) {
  // With 16-byte items, even 10000 of them hold only 160000 bytes of data, which leaves the table
  // length as the main variable.
  const std::string path = MakeSaver(static_cast<int>(state.range(0)), 16);
  for (auto _ : state) benchmark::DoNotOptimize(ReadPackage(path));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPackage_TableLength)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Same table length, items of growing size: open time must not follow.
void BM_ReadPackage_ItemSize(benchmark::State& state) {
  const std::string path = MakeSaver(8, static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadPackage(path));
  state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_ReadPackage_ItemSize)->Arg(1 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMicrosecond);

void BM_ExtractStored(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const std::string path = MakeSaver(1, bytes);
  // Read once before the loop, so extraction is timed without the cost of opening the package.
  const Package p = ReadPackage(path);
  const std::string dest = ScratchFile("out-stored");
  for (auto _ : state) ExtractItem(path, dest, false, p.Images[0].Size, 0, p.PositionOf(p.Images[0]));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ExtractStored)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_ExtractCompressed(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  // Half noise, half runs: a picture-like compression ratio.
  auto raw = Noise(bytes);
  for (size_t i = 0; i < bytes; i += 2) raw[i] = 0;
  const auto packed = DeflateBytes(raw);
  const std::string src = ScratchFile("compressed");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loop reads it.
  std::ofstream(src, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()),
                                              static_cast<std::streamsize>(packed.size()));
  const std::string dest = ScratchFile("out-compressed");
  for (auto _ : state) {
    // The position is 0 because the file holds nothing but the packed stream.
    ExtractItem(src, dest, true, static_cast<int64_t>(bytes), static_cast<int64_t>(packed.size()), 0);
  }
  // Counts unpacked bytes, so the rate compares directly with the stored case.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ExtractCompressed)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
