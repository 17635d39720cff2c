// Counts the open connections, in all and per address, so that one address
// cannot take every connection the host has.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace grolt_server {

class ConnectionCounts;

// Held by a connection while it is open; gives its place back when dropped.
class ConnectionTicket {
 public:
  ConnectionTicket(std::shared_ptr<ConnectionCounts> counts, std::string address);
  ~ConnectionTicket();
  ConnectionTicket(ConnectionTicket&& other) noexcept = default;
  ConnectionTicket& operator=(ConnectionTicket&& other) noexcept;
  ConnectionTicket(const ConnectionTicket&) = delete;
  ConnectionTicket& operator=(const ConnectionTicket&) = delete;

  const std::string& address() const { return address_; }

 private:
  std::shared_ptr<ConnectionCounts> counts_;
  std::string address_;
};

class ConnectionCounts : public std::enable_shared_from_this<ConnectionCounts> {
 public:
  ConnectionCounts(int most, int most_per_address) : most_(most), most_per_address_(most_per_address) {}

  // Nothing when the host or the address has as many connections as it may.
  std::optional<ConnectionTicket> admit(const std::string& address);
  // For a trusted proxy: only the host's own limit applies.
  std::optional<ConnectionTicket> admit_unlimited(const std::string& address);

 private:
  friend class ConnectionTicket;
  void release(const std::string& address);

  int most_;
  int most_per_address_;
  int open_ = 0;
  std::map<std::string, int> per_address_;
};

}  // namespace grolt_server
