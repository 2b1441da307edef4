/*
 * Holds one keyed job and its value or exception until the same key takes it. Starting another key
 * first waits out the running job. Then the new job goes to a thread, or is parked until taken.
 * One mutex guards key, flag, job and result, while jobs run outside it.
 */
#include "app/Prefetcher.h"

#include <utility>

namespace glimmer {

namespace {
Prefetcher::Result RunJob(const Prefetcher::Job& job) {
  Prefetcher::Result result;
  try {
    result.Picture.emplace(job());
  } catch (...) {
    result.Error = std::current_exception();
  }
  return result;
}
}  // namespace

Prefetcher::~Prefetcher() { Wait(); }

void Prefetcher::Start(int key, Job job) {
  if (Has(key)) return;
  Drop();
  std::lock_guard lock(mutex_);
  key_ = key;
  if (!threaded_) {
    pending_ = std::move(job);
    return;
  }
  // Set under the lock before the thread exists, so Finish cannot clear the flag until Start has
  // stored the worker.
  running_ = true;
  worker_ = std::thread([this, job = std::move(job)] { Finish(RunJob(job)); });
}

void Prefetcher::Finish(Result result) {
  std::lock_guard lock(mutex_);
  result_ = std::move(result);
  running_ = false;
  idle_.notify_all();
}

bool Prefetcher::Running(int key) const {
  std::lock_guard lock(mutex_);
  return running_ && key_ == key;
}

bool Prefetcher::Has(int key) const {
  std::lock_guard lock(mutex_);
  return key_ == key && (running_ || result_ || pending_);
}

std::optional<Prefetcher::Result> Prefetcher::Take(int key) {
  Job job;
  {
    std::lock_guard lock(mutex_);
    if (key_ != key || running_) return std::nullopt;
    if (result_) {
      std::optional<Result> out = std::move(result_);
      // A moved-from optional still counts as holding a value, hence the reset.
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

void Prefetcher::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !running_; });
  if (worker_.joinable()) {
    std::thread finished = std::move(worker_);
    // Joining happens without the mutex, so other callers are not held up.
    lock.unlock();
    finished.join();
  }
}

void Prefetcher::Drop() {
  Wait();
  std::lock_guard lock(mutex_);
  key_ = -1;
  pending_ = nullptr;
  result_.reset();
}

}  // namespace glimmer
