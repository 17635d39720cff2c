/*
 * Keeps attempts as timestamped rows and judges a limit by counting the recent ones; allows
 * records nothing, so the caller must also call count.
 */
#include "attempt_limits.h"

namespace grolt_server {

bool AttemptLimits::allows(std::string_view kind, std::string_view key, AttemptLimit limit) {
  Statement query = db_.prepare("SELECT count(*) FROM attempts WHERE kind = ? AND key = ? AND at > ?");
  // The edge is exclusive: at 1000 with a 60 s window, a row from 941 counts and one from 940 does
  // not.
  query.bind(1, kind).bind(2, key).bind(3, clock_() - limit.window.count());
  query.step();
  return query.number(0) < limit.most;
}

void AttemptLimits::count(std::string_view kind, std::string_view key) {
  db_.prepare("INSERT INTO attempts (kind, key, at) VALUES (?, ?, ?)")
      .bind(1, kind)
      .bind(2, key)
      .bind(3, clock_())
      .run();
}

void AttemptLimits::forget_older_than(std::chrono::seconds age) {
  db_.prepare("DELETE FROM attempts WHERE at <= ?").bind(1, clock_() - age.count()).run();
}

}  // namespace grolt_server
