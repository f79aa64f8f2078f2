#pragma once
// The server's task queue: a fixed number of workers for ordinary requests, plus one extra
// worker for every long-lived event stream, so open streams never take the request workers.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include <httplib.h>

namespace lumora {

class WorkerPool : public httplib::TaskQueue {
 public:
  explicit WorkerPool(std::size_t request_workers);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

  // The calling worker is about to serve a stream for a long time: start a replacement so
  // that `request_workers` stay free for requests. end_stream() gives the slot back; the
  // surplus worker ends once its current connection is done.
  void begin_stream();
  void end_stream();

  std::size_t workers() const;

 private:
  struct Worker {
    std::thread thread;
    bool finished = false;
  };
  void spawn_locked();
  void run(std::list<Worker>::iterator self);

  const std::size_t base_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::list<Worker> workers_;
  std::size_t live_ = 0;
  std::size_t streams_ = 0;
  bool shutdown_ = false;
};

}  // namespace lumora
