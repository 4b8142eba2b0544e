#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/engine.h"
#include "platform/task/main_thread_queue.h"
#include "platform/task/task.h"

namespace storyshell {

// The engine's one background thread. Jobs run in the order given, and shutdown waits for all of them, so a file
// write that was started is never lost.
class Worker : public EngineService {
 public:
  // The way in for other threads. It may outlive the worker, and then drops what it is given, on the giver's thread.
  class Mailbox {
   public:
    void Run(std::function<void()> job);

   private:
    friend class Worker;
    // Worker thread. Returns false once the worker closes and every job is done.
    bool RunNext();
    void Close();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;  // under the lock
    bool closing_ = false;                    // under the lock
    bool closed_ = false;                     // under the lock
  };

  ~Worker() override;
  void Run(std::function<void()> job) { mailbox_->Run(std::move(job)); }
  const std::shared_ptr<Mailbox>& mailbox() const { return mailbox_; }

 private:
  const std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
  std::thread thread_{[mailbox = mailbox_] {
    while (mailbox->RunNext()) {
    }
  }};
};

// Runs `work` on the worker; its result or error arrives on the main thread in a later frame. `work` owns what it
// uses, and does not touch the engine.
template <class Work, class Result = std::invoke_result_t<Work&>>
Task<Result> RunOffThread(Work work) {
  struct Job {
    Work work;
    TaskSource<Result> source;
    std::optional<detail::Stored<Result>> result;
    std::exception_ptr error;
  };
  auto job = std::make_shared<Job>(std::move(work));
  Task<Result> task = job->source.task();
  Engine& engine = Engine::Current();
  // The job travels by moves, so it is always the main thread that destroys it.
  engine.Service<Worker>().Run([job = std::move(job), &main_thread = engine.main_thread()]() mutable {
    try {
      if constexpr (std::is_void_v<Result>) {
        job->work();
        job->result.emplace();
      } else {
        job->result.emplace(job->work());
      }
    } catch (...) {
      job->error = std::current_exception();
    }
    main_thread.Post([job = std::move(job)] {
      job->result ? job->source.Resolve(std::move(*job->result)) : job->source.Reject(job->error);
    });
  });
  return task;
}

}  // namespace storyshell
