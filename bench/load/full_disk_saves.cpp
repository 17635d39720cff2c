/*
 * Plays one scripted page per account through a save on a full disk, then through a save with
 * space again. Both halves send keys to all the pages and wait in all_pages for a screen state,
 * then judge the outcome by a fresh count over the pages, so a page that lags lowers a figure
 * instead of stopping the run. Order matters: the status lines are read before the first save, the
 * disk is filled only once the games wait for a command, and the filler goes before the second
 * save.
 */
#include "full_disk_saves.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "scripted_page.h"

namespace grolt_load {
namespace asio = boost::asio;

namespace {

constexpr auto look_every = std::chrono::milliseconds(20);
constexpr auto start_time = std::chrono::seconds(60);
constexpr auto answer_time = std::chrono::seconds(15);

using Pages = std::vector<std::shared_ptr<ScriptedPage>>;

// Waits until every page passes the test; a "--More--" that does not show
// what the test looks for is answered with a space, once each time.
template <class Test>
asio::awaitable<bool> all_pages(const Pages& pages, Test test, std::chrono::seconds within = answer_time) {
  // Holds the frame count at which a page last got its space. A "--More--" seen at frame 7 gets
  // one space, and no other until frames() differs from 7.
  std::vector<long> answered(pages.size(), -1);
  Clock::time_point give_up = Clock::now() + within;
  while (Clock::now() < give_up) {
    // Starts over on each look, so all pages must pass in the same look; one that passed earlier
    // and changed since counts as failing.
    bool all = true;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      ScriptedPage& page = *pages[i];
      if (test(page)) continue;
      all = false;
      if (!page.gone() && page.screen().shows("--More--") && page.frames() != answered[i]) {
        answered[i] = page.frames();
        page.send(" ");
      }
    }
    if (all) co_return true;
    co_await pause_for(look_every);
  }
  co_return false;
}

auto message_says(const char* text) {
  return [text](const ScriptedPage& page) { return message_line(page.screen()).find(text) != std::string::npos; };
}

// Writes the filler until the disk refuses more.
long fill_disk(const std::filesystem::path& filler) {
  // Gives the bytes written, or -1 when the filler cannot be opened.
  int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  static const std::string block(1 << 16, '\0');
  long written = 0;
  // A short write adds only what the disk took, and the loop goes on until a write takes nothing
  // or fails.
  for (ssize_t got; (got = ::write(fd, block.data(), block.size())) > 0;) written += got;
  ::close(fd);
  return written;
}

std::filesystem::path save_of(const FullDiskDrill& drill, const ScriptedPage& page) {
  return drill.data_folder / "players" / page.name() / "grolt52.sav";
}

int count_of(const Pages& pages, const auto& test) {
  return static_cast<int>(std::count_if(pages.begin(), pages.end(), [&](const auto& page) { return test(*page); }));
}

asio::awaitable<int> full_disk_saves(asio::io_context& io, const HostAddress& address,
                                     const std::vector<Account>& accounts, const FullDiskDrill& drill) {
  Pages pages;
  for (const Account& account : accounts) {
    pages.push_back(std::make_shared<ScriptedPage>(io, address, account.name, account.cookie));
    pages.back()->open();
  }
  auto close_all = [&] {
    for (const auto& page : pages) page->close();
  };
  if (!co_await all_pages(pages, waits_for_command, start_time)) {
    std::printf("full disk saves: the games did not start\n");
    close_all();
    co_return 1;
  }
  // Kept in the order of pages, since the restored games are compared by index.
  std::vector<std::string> status_lines;
  for (const auto& page : pages) status_lines.push_back(page->screen().row_text(page->screen().lines() - 1));

  long filled = fill_disk(drill.filler);
  for (const auto& page : pages) page->send("S");
  bool asked = co_await all_pages(pages, message_says("save file ("));
  for (const auto& page : pages) page->send("y");
  co_await all_pages(pages, message_says("no space left on device"));
  // Counted before the space below clears the error from the message line.
  int told = count_of(pages, message_says("no space left on device"));
  auto half_written = [&](const ScriptedPage& page) {
    std::filesystem::path save = save_of(drill, page);
    return std::filesystem::exists(save) || std::filesystem::exists(save.string() + ".saving");
  };
  // Counts pages, not files: a page with both a save and a ".saving" file adds one.
  int left_files = count_of(pages, half_written);
  // The error stays until a key; then a new name is asked for, and Escape
  // there goes back to the game, which must still answer.
  for (const auto& page : pages) page->send(" ");
  co_await all_pages(pages, message_says("file name:"));
  for (const auto& page : pages) page->send("\x1b");
  co_await all_pages(pages, [](const ScriptedPage& page) {
    return waits_for_command(page) && message_line(page.screen()).empty();
  });
  // Less strict than the wait above: a game that waits for a command counts even if its message
  // line is not empty.
  int went_on = count_of(pages, [](const ScriptedPage& page) { return waits_for_command(page) && !page.ended(); });
  std::printf("full disk saves: filled the disk (%ld KB more); %zu players asked for a save with S%s: %d were told "
              "\"No space left on device\" on the message line, %d games went on, %d left a save or a half-written "
              "file\n",
              filled / 1024, pages.size(), asked ? "" : " (not every game asked which file)", told, went_on,
              left_files);

  std::filesystem::remove(drill.filler);
  for (const auto& page : pages) page->send("S");
  co_await all_pages(pages, message_says("save file ("));
  for (const auto& page : pages) page->send("y");
  co_await all_pages(pages, [](const ScriptedPage& page) { return page.ended(); });
  // Must be counted before the pages reopen, because a restored game is expected to have no save
  // file left.
  int saved = count_of(pages, [&](const ScriptedPage& page) {
    std::filesystem::path save = save_of(drill, page);
    return page.ended() && std::filesystem::exists(save) && !std::filesystem::exists(save.string() + ".saving");
  });
  // An ended page may not be gone yet, so this wait comes before open().
  co_await all_pages(pages, [](const ScriptedPage& page) { return page.gone(); });
  for (const auto& page : pages) page->open();
  co_await all_pages(pages, waits_for_command, start_time);
  int restored = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const ScriptedPage& page = *pages[i];
    bool same = waits_for_command(page) && page.screen().row_text(page.screen().lines() - 1) == status_lines[i];
    // Restored means both that the status line matches and that the save file has been used up.
    restored += same && !std::filesystem::exists(save_of(drill, page)) ? 1 : 0;
  }
  std::printf("full disk saves: removed the filler; %d of %zu saves written and the games ended, %d restored when "
              "their pages came back, each on the status line it was saved with\n",
              saved, pages.size(), restored);
  close_all();
  const int all = static_cast<int>(pages.size());
  std::printf("figures: full_disk told=%d went_on=%d left_files=%d saved=%d restored=%d of=%d\n", told, went_on,
              left_files, saved, restored, all);
  // Whether every game asked which file changes only the printed text; the status rests on these
  // five counts.
  co_return told == all && went_on == all && left_files == 0 && saved == all && restored == all ? 0 : 1;
}

}  // namespace

int run_full_disk_saves(const HostAddress& address, const std::vector<Account>& accounts,
                        const FullDiskDrill& drill) {
  // The coroutine keeps references to address, accounts and drill, so they must outlive its run.
  return run_script([&](asio::io_context& io) { return full_disk_saves(io, address, accounts, drill); });
}

}  // namespace grolt_load
