#pragma once

// The drive a phase works on and the checks of a placed run tag, shared by the phases on
// the floppy images and the one on the stick.

#include <filesystem>
#include <memory>
#include <string>

#include "checks.h"
#include "platform/file_services.h"

namespace vfat_probe {

struct Drive {
  std::filesystem::path root;
  std::unique_ptr<platform::FileServices> files;

  std::filesystem::path Tag() const { return root / "RUN.TAG"; }
  std::filesystem::path Record() const { return root / "Source" / "test20.nam"; }
};

// The folder lists an entry of exactly this name.
bool Lists(const std::filesystem::path& folder, const std::string& name);

// PlaceRunTag succeeds and finds the name free.
void ExpectPlaced(Checks& c, const std::string& what, Drive& d);

// A placed run tag as the vfat driver sees it and as the file services report it.
void ExpectPlacedTag(Checks& c, Drive& d);

}  // namespace vfat_probe
