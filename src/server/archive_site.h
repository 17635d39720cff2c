// The score board's and the archive's addresses: /scores, /scores.json,
// /players/NAME, /players/NAME/games/ID (.cast, /hide, latest) and the
// asciinema-player files. The game runs as a tool on worker threads, so no
// page waits on another's.
#pragma once

#include <utility>  // Boost 1.74's awaitable needs std::exchange declared first.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "accounts.h"
#include "archive.h"
#include "cast_maker.h"
#include "score_board.h"
#include "web_app.h"

namespace grolt_server {

// The host's layout around a page's main part.
using PageLayout = std::function<std::string(std::string_view title, std::string_view main)>;

class ArchiveSite {
 public:
  ArchiveSite(Archive& archive, Accounts& accounts, ScoreBoard& scores, CastMaker& casts,
              boost::asio::thread_pool& workers, std::filesystem::path web_folder, PageLayout layout)
      : archive_(archive),
        accounts_(accounts),
        scores_(scores),
        casts_(casts),
        workers_(workers),
        web_folder_(std::move(web_folder)),
        layout_(std::move(layout)) {}

  static bool serves(std::string_view path);

  // signed_in: the request's account; same_origin: its Origin is the host's.
  boost::asio::awaitable<Answer> answer(const Request& request, std::optional<Account> signed_in, bool same_origin);

 private:
  boost::asio::awaitable<Response> score_board(const Request& request, bool as_json);
  boost::asio::awaitable<Answer> cast(const Request& request, const ArchivedGame& game);
  Response player_page(const Request& request, const std::string& name, bool owner);
  Response game_page(const Request& request, const ArchivedGame& game, bool owner);
  Response hide(const Request& request, const std::string& name, std::int64_t id, const std::optional<Account>& signed_in,
                bool same_origin);
  Response vendor_file(const Request& request, std::string_view path);
  Response page(const Request& request, std::string_view title, std::string_view main);

  Archive& archive_;
  Accounts& accounts_;
  ScoreBoard& scores_;
  CastMaker& casts_;
  boost::asio::thread_pool& workers_;
  std::filesystem::path web_folder_;
  PageLayout layout_;
};

}  // namespace grolt_server
