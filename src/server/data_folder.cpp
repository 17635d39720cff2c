/*
 * Sets up the folders that only the host's user may enter, and guards them with a lock file
 * against a second host. Failures are thrown as runtime errors that begin with the path. The
 * folders must be prepared before the lock is taken, as the lock file lies in the root.
 */
#include "data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace grolt_server {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, std::string_view what) {
  throw std::runtime_error(path.string() + ": " + std::string(what));
}

// A folder of ours, not a link, owned by this user, mode 0700.
void private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(folder, std::strerror(errno));
  struct stat status {};
  // lstat looks at the entry itself, so a link to a folder fails the next check.
  if (::lstat(folder.c_str(), &status) != 0) fail(folder, std::strerror(errno));
  if (!S_ISDIR(status.st_mode)) fail(folder, "is not a folder");
  if (status.st_uid != ::geteuid()) fail(folder, "belongs to another user");
  // Mode 0755 leaves 055 under the mask and is tightened; 0700 leaves 0 and is not touched.
  if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) fail(folder, std::strerror(errno));
}

}  // namespace

DataFolder prepare_data_folder(const std::filesystem::path& root) {
  std::error_code error;
  // The error is dropped here: if the parent is still missing, making the root fails below and
  // reports it.
  if (root.has_parent_path()) std::filesystem::create_directories(root.parent_path(), error);
  DataFolder data{std::filesystem::absolute(root)};
  private_folder(data.root);
  private_folder(data.players());
  private_folder(data.scores());
  return data;
}

DataFolderLock::DataFolderLock(const DataFolder& data) {
  std::filesystem::path file = data.root / "host.lock";
  // Close-on-exec: the games must not hold the host's lock after it is gone.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) fail(file, std::strerror(errno));
  // LOCK_NB refuses at once instead of waiting. The descriptor is closed before the throw because
  // a constructor that throws gets no destructor call.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fail(data.root, "another grolt-server uses this data folder");
  }
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }

void prepare_player_folder(const DataFolder& data, std::string_view name) { private_folder(data.player(name)); }

void keep_private(const std::filesystem::path& file) {
  if (::chmod(file.c_str(), 0600) != 0) fail(file, std::strerror(errno));
}

}  // namespace grolt_server
