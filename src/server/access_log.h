// One line on the standard error per request and per play socket. It never
// holds a body, a cookie or a query, so no password or token reaches it.
#pragma once

#include <string_view>

namespace grolt_server {

void log_request(std::string_view address, std::string_view method, std::string_view path, unsigned status);
void log_event(std::string_view address, std::string_view text);

}  // namespace grolt_server
