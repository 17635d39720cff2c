// The play socket's parser under libFuzzer: any text a page may send must be
// read or refused without a fault, and what it reads must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "play_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  grolt_server::ParsedPageMessage parsed = grolt_server::parse_page_message(text);
  if (!parsed.ok) {
    if (parsed.fault.empty()) std::abort();
    return 0;
  }
  const grolt_server::PageMessage& message = parsed.message;
  if (message.kind == grolt_server::PageMessage::Kind::key) {
    // The keys are the end of the very text given.
    if (message.keys.empty() || message.keys.data() + message.keys.size() != text.data() + text.size()) std::abort();
  } else if (message.columns < 0 || message.columns > 9999 || message.lines < 0 || message.lines > 9999) {
    std::abort();
  }
  return 0;
}
