/*
 * Hands out a ticket for each admitted connection and takes its place back when the ticket is
 * dropped. A ticket shares ownership of the counts, so they outlive it, and the counts object must
 * itself be held by a shared_ptr.
 */
#include "connection_limits.h"

namespace grolt_server {

ConnectionTicket::ConnectionTicket(std::shared_ptr<ConnectionCounts> counts, std::string address)
    : counts_(std::move(counts)), address_(std::move(address)) {}

ConnectionTicket::~ConnectionTicket() {
  // A moved-from ticket has no counts left, so a place is given back only once.
  if (counts_) counts_->release(address_);
}

ConnectionTicket& ConnectionTicket::operator=(ConnectionTicket&& other) noexcept {
  if (this != &other) {
    if (counts_) counts_->release(address_);
    counts_ = std::move(other.counts_);
    address_ = std::move(other.address_);
  }
  return *this;
}

std::optional<ConnectionTicket> ConnectionCounts::admit(const std::string& address) {
  int& from_address = per_address_[address];
  if (open_ >= most_ || from_address >= most_per_address_) {
    // The lookup above created an entry of zero for a new address; a refusal must not leave it
    // behind.
    if (from_address == 0) per_address_.erase(address);
    return std::nullopt;
  }
  ++open_;
  ++from_address;
  return ConnectionTicket(shared_from_this(), address);
}

std::optional<ConnectionTicket> ConnectionCounts::admit_unlimited(const std::string& address) {
  if (open_ >= most_) return std::nullopt;
  ++open_;
  ++per_address_[address];
  return ConnectionTicket(shared_from_this(), address);
}

void ConnectionCounts::release(const std::string& address) {
  --open_;
  auto found = per_address_.find(address);
  if (found != per_address_.end() && --found->second == 0) per_address_.erase(found);
}

}  // namespace grolt_server
