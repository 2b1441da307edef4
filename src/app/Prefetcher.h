// Prepares the slideshow's next slide on a worker thread, one job at a time,
// so that the timer never waits for extraction, decoding and composition.
// The worker runs at background priority: a frame drawn meanwhile (a
// transition's, a pan and zoom's) takes the cores first.
// Unthreaded, a job runs only when its result is taken (on the caller's
// thread).
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/ThreadPriority.h"
#include "slides/PictureCache.h"

namespace glimmer {

template <class T>
class BasicPrefetcher {
 public:
  using Job = std::function<T()>;
  // What a job gave: its value, or the exception it threw.
  struct Result {
    std::optional<T> Picture;
    std::exception_ptr Error;
  };

  explicit BasicPrefetcher(bool threaded) : threaded_(threaded) {}
  ~BasicPrefetcher() { Wait(); }
  BasicPrefetcher(const BasicPrefetcher&) = delete;
  BasicPrefetcher& operator=(const BasicPrefetcher&) = delete;

  bool Threaded() const { return threaded_; }

  // Starts preparing key unless a job for it is already there; a job or
  // result for another key is dropped (after the running job has ended).
  // done, when given, runs on the worker once the result can be taken
  // (threaded only).
  void Start(int key, Job job, std::function<void()> done = {}) {
    if (Has(key)) return;
    Drop();
    std::lock_guard lock(mutex_);
    key_ = key;
    if (!threaded_) {
      pending_ = std::move(job);
      return;
    }
    running_ = true;
    worker_ = std::thread([this, job = std::move(job), done = std::move(done)] {
      LowerThisThreadPriority();  // where refused, the job runs as it is
      Finish(RunJob(job));
      if (done) done();
    });
  }
  // A job for key is still running (its result cannot be taken yet).
  bool Running(int key) const {
    std::lock_guard lock(mutex_);
    return running_ && key_ == key;
  }
  // A job for key was started and its result not yet taken.
  bool Has(int key) const {
    std::lock_guard lock(mutex_);
    return key_ == key && (running_ || result_ || pending_);
  }
  // The result for key, without waiting: nullopt while it runs or when no
  // job for key was started. Unthreaded, runs the job now.
  std::optional<Result> Take(int key) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (key_ != key || running_) return std::nullopt;
      if (result_) {
        std::optional<Result> out = std::move(result_);
        result_.reset();
        key_ = -1;
        return out;
      }
      if (!pending_) return std::nullopt;
      job = std::exchange(pending_, nullptr);
      key_ = -1;
    }
    return RunJob(job);
  }
  // Waits until no job is running.
  void Wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !running_; });
    if (worker_.joinable()) {
      std::thread finished = std::move(worker_);
      lock.unlock();
      finished.join();
    }
  }
  // Waits, then forgets the job and its result.
  void Drop() {
    Wait();
    std::lock_guard lock(mutex_);
    key_ = -1;
    pending_ = nullptr;
    result_.reset();
  }

 private:
  static Result RunJob(const Job& job) {
    Result result;
    try {
      result.Picture.emplace(job());
    } catch (...) {
      result.Error = std::current_exception();
    }
    return result;
  }
  void Finish(Result result) {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
    running_ = false;
    idle_.notify_all();
  }

  const bool threaded_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int key_ = -1;
  bool running_ = false;
  Job pending_;  // unthreaded: the job not yet run
  std::optional<Result> result_;
  std::thread worker_;
};

// Pictures alone (decoded, filtered, scaled, masked).
using Prefetcher = BasicPrefetcher<PreparedPicture>;

}  // namespace glimmer
