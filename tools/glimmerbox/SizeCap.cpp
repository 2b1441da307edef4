/*
 * Scales pictures down to a size limit and spreads work over threads. CapPicture first brings the
 * data into a format the player reads and measures it upright; a picture within the limit keeps
 * its size, while a larger one is decoded, drawn into a smaller bitmap and encoded again. The
 * thread runner knows nothing of pictures: workers draw indexes from a shared counter, while the
 * calling thread reports progress and at the end rethrows a kept exception.
 */
#include "SizeCap.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "gfx/CodecCommon.h"
#include "gfx/ImageCodec.h"
#include "gfx/Orientation.h"
#include "gfx/Resample.h"
#include "slides/Fitting.h"

namespace glimmer::tool {
namespace {

constexpr int kLossyQuality = 92;

bool IsJpegExt(std::string ext) {
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif";
}

// Alpha is the top byte of a pixel; the first one below 0xFF settles the answer.
bool HasAlpha(const Bitmap32& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if ((b.At(x, y) >> 24) != 0xFF) return true;
  return false;
}

}  // namespace

MaxSize ParseMaxSize(const std::string& text) {
  const size_t x = text.find_first_of("xX");
  auto number = [&](const std::string& part) {
    // 0 stands for refused text, as the minimum of 16 below turns it away. At most five digits
    // keep stoi in range.
    if (part.empty() || part.size() > 5 || !std::all_of(part.begin(), part.end(), ::isdigit)) return 0;
    return std::stoi(part);
  };
  const int w = x == std::string::npos ? 0 : number(text.substr(0, x));
  const int h = x == std::string::npos ? 0 : number(text.substr(x + 1));
  if (w < 16 || h < 16 || w > 65535 || h > 65535)
    throw std::invalid_argument("--max-size expects WIDTHxHEIGHT, each 16..65535, such as 3840x2160");
  return {w, h};
}

std::pair<int, int> UprightSize(const std::vector<uint8_t>& data, const std::string& ext) {
  if (IsJpegExt(ext)) {
    const codec::JpegHeader h = codec::ReadJpegHeader(data);
    // A JPEG stored as 4000x3000 with a quarter turn reports 3000x4000.
    return OrientationSwapsAxes(h.Orientation) ? std::pair{h.Height, h.Width} : std::pair{h.Width, h.Height};
  }
  const Bitmap32 b = DecodePicture(data, ext);
  return {b.Width(), b.Height()};
}

StoredPicture CapPicture(std::vector<uint8_t> data, const std::string& ext, const MaxSize& cap) {
  // Formats the player does not read become a player format first.
  StoredPicture in;
  if (IsConvertibleExt(ext)) {
    in = PrepareStoredPicture(std::move(data), ext);
  } else {
    in = {std::move(data), ext, ""};
  }
  // Other files pass through unmeasured, since measuring could mean decoding them.
  if (!IsSupportedPictureExt(in.Ext)) return in;
  const auto [w, h] = UprightSize(in.Data, in.Ext);
  if (w <= cap.Width && h <= cap.Height) {
    // Small enough: only what the build does without a cap.
    if (in.Note.empty()) return PrepareStoredPicture(std::move(in.Data), in.Ext);
    return in;
  }
  // For 6000x4000 in a 3840x2160 box the height decides: 2160 / 4000 = 0.54, which gives
  // 3240x2160.
  const Rect fit = FitRect(cap.Width, cap.Height, w, h);
  // A very long, thin picture could otherwise end up with a side of 0.
  const int outW = std::max(1, fit.Width()), outH = std::max(1, fit.Height());
  // JPEG is reduced while decoding as far as it still covers the size.
  const SizedPicture picture =
      DecodePictureForSize(in.Data, in.Ext, [&](int, int) { return std::pair{outW, outH}; });
  Bitmap32 scaled;
  scaled.SetSizeUninit(outW, outH);
  DrawScaled(scaled, SizeRect(outW, outH), picture.Pixels, ScaleMode::Copy);
  const bool png = !IsJpegExt(in.Ext) || HasAlpha(scaled);
  StoredPicture out;
  out.Data = png ? EncodePng(scaled) : EncodeJpeg(scaled, kLossyQuality);
  out.Ext = png ? ".png" : ".jpg";
  out.Note = (in.Note.empty() ? "" : in.Note + "; ") + std::to_string(w) + "x" + std::to_string(h) + " scaled to " +
             std::to_string(outW) + "x" + std::to_string(outH) + ", " +
             (png ? std::string("PNG") : "JPEG quality " + std::to_string(kLossyQuality));
  return out;
}

void ForEachOnEveryCore(size_t count, const std::function<void(size_t)>& job,
                        const std::function<void(size_t)>& progress) {
  // hardware_concurrency may return 0, and clamp needs an upper bound no smaller than the lower
  // one, so both are at least 1 even without jobs.
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(count, 1));
  std::vector<std::exception_ptr> errors(count);
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable changed;
  size_t done = 0;
  std::vector<std::thread> threads;
  for (size_t t = 0; t < workers; ++t) {
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < count;) {
        try {
          job(i);
        } catch (...) {
          // Each index goes to one worker, so the slots need no lock; they are read only after the
          // joins.
          errors[i] = std::current_exception();
        }
        std::lock_guard lock(mutex);
        ++done;
        changed.notify_one();
      }
    });
  }
  {
    std::unique_lock lock(mutex);
    for (size_t shown = 0; shown < count;) {
      // Several jobs may finish between two wakes, so progress can see 1 and then 4, but its last
      // call gets count.
      changed.wait(lock, [&] { return done > shown; });
      shown = done;
      // Released so that workers can count finished jobs while progress runs.
      lock.unlock();
      progress(shown);
      lock.lock();
    }
  }
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace glimmer::tool
