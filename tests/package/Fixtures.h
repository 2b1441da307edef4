// Helpers for the package tests: scratch folders, file I/O, a scripted
// random source and a small package made in code.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "package/PackageWriter.h"
#include "package/PlayerMark.h"
#include "platform/Random.h"

namespace glimmer::test {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pkgtest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Deterministic bytes that do not compress to nothing.
inline std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 12345;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// Returns queued values (each reduced modulo n) and records every n asked.
class ScriptedRandom final : public Random {
 public:
  explicit ScriptedRandom(std::deque<int> values = {}) : values_(std::move(values)) {}
  int Next(int n) override {
    asked.push_back(n);
    if (n <= 0) return 0;
    int v = values_.empty() ? 0 : values_.front();
    if (!values_.empty()) values_.pop_front();
    return v % n;
  }
  double NextReal() override { return 0.0; }
  void Reseed() override {}
  std::vector<int> asked;

 private:
  std::deque<int> values_;
};

// A stub that stands in for the player's executable.
// It carries the player's mark, so the tool accepts it as a stub.
inline std::vector<uint8_t> FakeStub() {
  return Bytes(std::string("\x7f" "ELF fake player stub ") + kPlayerMarkRecord + ", not a package");
}

// A package with two pictures (one compressed, one stored), a video, a
// mask, two music items, a background, preview and banner sections.
inline PackageContent SampleContent() {
  PackageContent c;
  PackageTrailer& t = c.Trailer;
  t.Seconds = 7;
  t.DisplayOrder = 2;
  t.Stretch = 3;
  t.EffectSpeed = 6;
  t.BackgroundColor1 = 0x00112233;
  t.BackgroundColor2 = 0x00445566;
  t.GradientStyle = 4;
  t.BackgroundPictureMode = 1;
  t.Loop = 1;
  t.ExitESC = 1;
  t.BackgroundExt.Set(".png");
  c.ExtraData[kTitleText] = "Sample Saver";
  c.ExtraData[kAboutTextText] = "About \xE9t\xE9";  // Windows-1252 accents
  c.ExtraData[kWebsiteText] = "https://example.org/";
  c.ExtraData[kEffectText] = std::string("\x01\x05\x74", 3);
  c.FlashControl = Bytes("MZ flash control");
  c.Preview = Bytes("BM preview bitmap");
  c.Banner = Bytes("BM banner bitmap");
  ImageItem a;
  a.Entry.Ext.Set(".jpg");
  a.Entry.Text.Set("First caption");
  a.Entry.TextFont.Set("DejaVu Sans");
  a.Entry.Duration = 3;
  a.Entry.MaskIndex = 0;
  a.Data = Pattern(5000, 1);
  ImageItem b;
  b.Entry.Ext.Set(".PNG");
  b.Entry.Filter = 2;
  b.Data = Pattern(3000, 2);
  b.Compress = false;
  ImageItem v;
  v.Entry.Ext.Set(".mpeg");
  v.Data = Pattern(700, 3);
  c.Images = {a, b, v};
  MaskItem m;
  m.Entry.Format = 1;
  m.Data = Pattern(400, 4);
  c.Masks = {m};
  c.Background = Pattern(900, 5);
  MusicItem s1;
  s1.Entry.Ext.Set(".wav");
  s1.Data = Pattern(1200, 6);
  MusicItem s2;
  s2.Entry.Ext.Set(".mid");
  s2.Data = Pattern(300, 7);
  s2.Compress = false;
  c.Music = {s1, s2};
  return c;
}

// Writes stub + package to path and returns the whole file.
inline std::vector<uint8_t> WriteSaverFile(const std::string& path, const PackageContent& c) {
  std::vector<uint8_t> file = FakeStub();
  auto pkg = WritePackage(c);
  file.insert(file.end(), pkg.begin(), pkg.end());
  WriteBytes(path, file);
  return file;
}

}  // namespace glimmer::test

namespace glimmer::test {

// While alive, files of this process cannot grow past limit bytes: writes
// beyond fail with EFBIG, as they would on a full disk (SIGXFSZ ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit r = saved_;
    r.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

// A zlib stream of n zero bytes, made without holding them: a tiny input
// that inflates to a huge file.
inline std::vector<uint8_t> ZeroBomb(int64_t n) {
  z_stream zs{};
  deflateInit(&zs, Z_BEST_COMPRESSION);
  std::vector<uint8_t> zeros(1 << 20, 0), out, chunk(1 << 16);
  for (int64_t left = n;;) {
    const auto take = static_cast<uInt>(std::min<int64_t>(left, static_cast<int64_t>(zeros.size())));
    left -= take;
    zs.next_in = zeros.data();
    zs.avail_in = take;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc = Z_OK;
    do {
      zs.next_out = chunk.data();
      zs.avail_out = static_cast<uInt>(chunk.size());
      rc = deflate(&zs, flush);
      out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
    } while (zs.avail_out == 0);
    if (rc == Z_STREAM_END) break;
  }
  deflateEnd(&zs);
  return out;
}

// Environment variables set (or unset, for nullptr) while alive, put back as
// they were when the scope ends; processes a test starts inherit them.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const char* name, const char* value) { Put(name, value); }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // "NAME=value".
  void Set(const std::string& assignment) {
    const std::string name = assignment.substr(0, assignment.find('='));
    Put(name.c_str(), assignment.c_str() + std::min(name.size() + 1, assignment.size()));
  }

 private:
  void Put(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace glimmer::test
