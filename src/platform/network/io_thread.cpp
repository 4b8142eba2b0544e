#include "platform/network/io_thread.h"

#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "platform/log/log.h"

namespace storyshell {

namespace asio = boost::asio;

void IoThread::Mailbox::Post(std::function<void()> action) {
  const std::scoped_lock lock(mutex_);
  if (context_) asio::post(*context_, [action = std::move(action)] { LogExceptions(action); });
}

void IoThread::Mailbox::Close() {
  const std::scoped_lock lock(mutex_);
  context_ = nullptr;
}

IoThread::IoThread(Duration linger)
    : context_(std::make_unique<asio::io_context>(/*concurrency_hint=*/1)),
      mailbox_(std::make_shared<Mailbox>(*context_)),
      thread_([this, linger] { Run(linger); }) {}

IoThread::~IoThread() {
  mailbox_->Post([this] { context_->stop(); });
  mailbox_->Close();
  thread_.join();
}

void IoThread::Run(Duration linger) {
  auto even_when_idle = asio::make_work_guard(*context_);
  context_->run();
  context_->restart();
  even_when_idle.reset();
  context_->run_for(linger);
}

}  // namespace storyshell
