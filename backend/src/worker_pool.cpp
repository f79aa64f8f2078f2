/*
 * Runs server tasks on base_ workers plus one per open stream: begin_stream raises the target and
 * spawns a thread, and end_stream lowers it and wakes the workers so an idle surplus one exits.
 * All counters, jobs_ and workers_ share mu_, and a worker leaves only once jobs_ is empty, so
 * shutdown runs every queued job first.
 */
#include "worker_pool.hpp"

namespace lumora {

WorkerPool::WorkerPool(std::size_t request_workers) : base_(request_workers) {
  std::lock_guard lk(mu_);
  for (std::size_t i = 0; i < base_; ++i) spawn_locked();
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::spawn_locked() {
  // Threads that already ended are joined here, so the list stays as long as the live workers.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->finished) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  // std::list keeps this iterator valid while other entries are erased, so the thread can mark its
  // own entry.
  auto it = workers_.emplace(workers_.end());
  ++live_;
  it->thread = std::thread([this, it] { run(it); });
}

void WorkerPool::run(std::list<Worker>::iterator self) {
  std::unique_lock lk(mu_);
  for (;;) {
    cv_.wait(lk, [&] { return shutdown_ || !jobs_.empty() || live_ > base_ + streams_; });
    // Example: base_ 4, no streams, live_ 5: one worker exits once no job waits.
    if (jobs_.empty() && (shutdown_ || live_ > base_ + streams_)) break;
    auto fn = std::move(jobs_.front());
    jobs_.pop_front();
    lk.unlock();
    fn();
    lk.lock();
  }
  --live_;
  self->finished = true;
  cv_.notify_all();
}

void WorkerPool::enqueue(std::function<void()> fn) {
  {
    std::lock_guard lk(mu_);
    jobs_.push_back(std::move(fn));
  }
  cv_.notify_one();
}

void WorkerPool::begin_stream() {
  std::lock_guard lk(mu_);
  ++streams_;
  if (!shutdown_ && live_ < base_ + streams_) spawn_locked();
}

void WorkerPool::end_stream() {
  {
    std::lock_guard lk(mu_);
    if (streams_ > 0) --streams_;
  }
  // An idle surplus worker may leave now; a busy one leaves after its current connection.
  cv_.notify_all();
}

std::size_t WorkerPool::workers() const {
  std::lock_guard lk(mu_);
  return live_;
}

void WorkerPool::shutdown() {
  std::list<Worker> all;
  {
    std::lock_guard lk(mu_);
    shutdown_ = true;
  }
  cv_.notify_all();
  {
    std::unique_lock lk(mu_);
    // Joined outside mu_, since an exiting worker holds mu_ until run returns.
    cv_.wait(lk, [&] { return live_ == 0; });
    all.swap(workers_);
  }
  for (auto& w : all)
    if (w.thread.joinable()) w.thread.join();
}

}  // namespace lumora
