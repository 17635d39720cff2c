// Blocking work (password hashing, the game run as a tool) goes to a pool
// of threads; its result comes back on the thread of the connection that
// asked, so the one thread that serves every connection never waits.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <type_traits>
#include <utility>

namespace grolt_server {

template <class Work>
auto on_pool(boost::asio::thread_pool& pool, Work work) {
  namespace asio = boost::asio;
  using Result = std::invoke_result_t<Work>;
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(Result)>(
      [&pool](auto handler, Work work) {
        asio::post(pool, [handler = std::move(handler), work = std::move(work)]() mutable {
          Result result = work();
          auto back = asio::get_associated_executor(handler);
          asio::post(back, [handler = std::move(handler), result = std::move(result)]() mutable {
            std::move(handler)(std::move(result));
          });
        });
      },
      asio::use_awaitable, std::move(work));
}

}  // namespace grolt_server
