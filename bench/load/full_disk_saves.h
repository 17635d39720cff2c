// The drill's saves on a full disk: players ask for a save with S while the
// data folder's disk is full, and again once there is room.
#pragma once

#include <filesystem>
#include <vector>

#include "load_pages.h"

namespace grolt_load {

struct FullDiskDrill {
  std::filesystem::path data_folder;  // the host's --data, where the players' folders are
  std::filesystem::path filler;       // a file on the same disk, written until the disk is full
};

// With the disk full, each account's game must tell its player on the
// message line, go on, and leave no file; with the filler removed, a save
// must end the game and restore when the page comes back. Prints what it
// found and a "figures:" line; status 1 when something was lost.
int run_full_disk_saves(const HostAddress& address, const std::vector<Account>& accounts,
                        const FullDiskDrill& drill);

}  // namespace grolt_load
