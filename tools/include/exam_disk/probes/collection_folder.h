#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "disk/result.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace exam_disk {

// A collection folder on this host, held by one open descriptor: every later step is
// relative to it, so that the folder cannot be swapped under a collection meanwhile.
class CollectionFolder {
 public:
  // Opens the folder; with create, makes it first when it is missing (its parent must
  // exist), flushing the parent so that the new folder stays.
  static disk::Result<CollectionFolder, platform::WinError> Open(const std::filesystem::path& path,
                                                                 bool create);

  const std::filesystem::path& path() const { return path_; }

  // Whether a record can be added: a temporary is created, flushed and removed again.
  [[nodiscard]] platform::WinError CheckWritable() const;

  // The names of the collected records in it (regular files that IsCollectedRecordName
  // takes), in byte order.
  [[nodiscard]] platform::WinError RecordNames(std::vector<std::string>& names) const;

  // The bytes of the record `name` (a regular file of at most disk::kMaxRecordFileSize).
  [[nodiscard]] platform::WinError Read(const std::string& name, std::string& bytes) const;

  // Adds bytes as the file `name`, never replacing one: they go to a hidden temporary,
  // which is flushed and then renamed to `name` only while that name is free, and the
  // folder is flushed; kErrorAlreadyExists when the name is taken. Whatever fails, the
  // temporary is removed: `name` either holds all the bytes or does not exist.
  [[nodiscard]] platform::WinError Add(const std::string& name, std::string_view bytes) const;

  // The folder's entries are on its disk when it returns.
  [[nodiscard]] platform::WinError Flush() const;

 private:
  CollectionFolder(platform::linux_impl::UniqueFd fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)) {}

  platform::linux_impl::UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace exam_disk
