// Prepares the slideshow's next picture on a worker thread, one at a time,
// so that the timer never waits for extraction and decoding. Unthreaded, a
// job runs only when its result is taken (on the caller's thread).
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "slides/PictureCache.h"

namespace glimmer {

class Prefetcher {
 public:
  using Job = std::function<PreparedPicture()>;
  // What a job gave: the picture, or the exception it threw.
  struct Result {
    std::optional<PreparedPicture> Picture;
    std::exception_ptr Error;
  };

  explicit Prefetcher(bool threaded) : threaded_(threaded) {}
  ~Prefetcher();
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;

  // Starts preparing key unless a job for it is already there; a job or
  // result for another key is dropped (after the running job has ended).
  void Start(int key, Job job);
  // A job for key is still running (its result cannot be taken yet).
  bool Running(int key) const;
  // A job for key was started and its result not yet taken.
  bool Has(int key) const;
  // The result for key, without waiting: nullopt while it runs or when no
  // job for key was started. Unthreaded, runs the job now.
  std::optional<Result> Take(int key);
  // Waits until no job is running.
  void Wait();
  // Waits, then forgets the job and its result.
  void Drop();

 private:
  void Finish(Result result);

  const bool threaded_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int key_ = -1;
  bool running_ = false;
  Job pending_;  // unthreaded: the job not yet run
  std::optional<Result> result_;
  std::thread worker_;
};

}  // namespace glimmer
