#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/win_error.h"

namespace platform {

// Where a file system keeps the DOS attribute bits of its files. Get and Set work on an
// open descriptor of a regular file or folder; the directory bit always follows the file
// type, and Set replaces the read-only, hidden, system and archive bits.
class AttributeStore {
 public:
  virtual ~AttributeStore() = default;
  [[nodiscard]] virtual WinError Get(int fd, std::uint32_t& attributes) = 0;
  [[nodiscard]] virtual WinError Set(int fd, std::uint32_t attributes) = 0;
};

// FAT (vfat, msdos): the attribute byte of the directory entry, through the FAT ioctls.
// Set reads the bits back, since the `quiet` mount option turns a refusal into success.
class FatAttributeStore final : public AttributeStore {
 public:
  [[nodiscard]] WinError Get(int fd, std::uint32_t& attributes) override;
  [[nodiscard]] WinError Set(int fd, std::uint32_t attributes) override;
};

// Any other file system: the extended attribute user.DOSATTRIB as Samba keeps it.
// Without one, a file reads as archive and a folder as directory only; read-only also
// follows the owner's write bit of the mode, and Set mirrors it there. Where the file
// system has no extended attributes, Set fails with kErrorNotSupported.
class XattrAttributeStore final : public AttributeStore {
 public:
  [[nodiscard]] WinError Get(int fd, std::uint32_t& attributes) override;
  [[nodiscard]] WinError Set(int fd, std::uint32_t attributes) override;
};

inline constexpr const char* kDosAttribXattr = "user.DOSATTRIB";

// The attribute bits of a user.DOSATTRIB value: Samba's hex text ("0x27", NUL-terminated
// or not) or its binary form, versions 1 to 5. nullopt when the value is neither.
std::optional<std::uint32_t> ParseDosAttrib(std::span<const unsigned char> value);

// The value written for the given bits: the hex text form with its trailing NUL.
std::string FormatDosAttrib(std::uint32_t attributes);

}  // namespace platform
