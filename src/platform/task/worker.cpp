/*
 * Passes jobs through a locked queue that RunNext empties in order, one per call. Close only asks
 * for the end: queued jobs still run, and new ones are accepted until RunNext finds the queue
 * empty.
 */
#include "platform/task/worker.h"

namespace storyshell {

Worker::~Worker() {
  mailbox_->Close();
  thread_.join();
}

void Worker::Mailbox::Run(std::function<void()> job) {
  {
    const std::scoped_lock lock(mutex_);
    if (closed_) return;
    jobs_.push_back(std::move(job));
  }
  changed_.notify_one();
}

bool Worker::Mailbox::RunNext() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
  if (jobs_.empty()) {
    closed_ = true;
    return false;
  }
  const std::function<void()> job = std::move(jobs_.front());
  jobs_.pop_front();
  // Released so that the job can itself call Run.
  lock.unlock();
  job();
  return true;
}

void Worker::Mailbox::Close() {
  {
    const std::scoped_lock lock(mutex_);
    closing_ = true;
  }
  changed_.notify_one();
}

}  // namespace storyshell
