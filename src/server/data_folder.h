// The host's data folder: the database, one folder per player and the
// shared score folder, all readable by the host's user only.
#pragma once

#include <filesystem>
#include <string_view>

namespace grolt_server {

struct DataFolder {
  std::filesystem::path root;
  std::filesystem::path database() const { return root / "grolt.db"; }
  std::filesystem::path players() const { return root / "players"; }
  std::filesystem::path scores() const { return root / "scores"; }
  std::filesystem::path player(std::string_view name) const { return players() / std::string(name); }
};

// Makes the folders (mode 0700) or shuts existing ones to others; throws
// std::runtime_error with the reason when it cannot.
DataFolder prepare_data_folder(const std::filesystem::path& root);
// Held for as long as the host runs: a second host on the same folder
// would run every game twice. Throws std::runtime_error when another holds it.
class DataFolderLock {
 public:
  explicit DataFolderLock(const DataFolder& data);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  int fd_ = -1;
};

// The player's own folder, made on sign-up.
void prepare_player_folder(const DataFolder& data, std::string_view name);
// Shuts a file the host made (the database) to everyone else.
void keep_private(const std::filesystem::path& file);

}  // namespace grolt_server
