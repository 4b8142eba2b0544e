#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace boost::asio {
class io_context;
}

namespace storyshell {

// An Asio event loop on a thread of its own. Only its pending operations may own its sockets and timers: that way
// they go before the loop does.
class IoThread {
 public:
  // The way in for other threads. It may outlive the IoThread, and then drops what it is given.
  class Mailbox {
   public:
    explicit Mailbox(boost::asio::io_context& context) : context_(&context) {}
    // Actions run on the loop in the order given. Errors go to the exception log.
    void Post(std::function<void()> action);

   private:
    friend class IoThread;
    void Close();

    std::mutex mutex_;
    boost::asio::io_context* context_;
  };

  explicit IoThread(Duration linger = {});
  // Gives the pending operations at most `linger` to end, and destroys those that do not.
  ~IoThread();

  boost::asio::io_context& context() const { return *context_; }
  const std::shared_ptr<Mailbox>& mailbox() const { return mailbox_; }

 private:
  void Run(Duration linger);

  const std::unique_ptr<boost::asio::io_context> context_;
  const std::shared_ptr<Mailbox> mailbox_;
  std::thread thread_;
};

}  // namespace storyshell
