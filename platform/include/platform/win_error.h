#pragma once

#include <cstdint>
#include <ostream>

namespace platform {

// Failures of the file services are reported as Windows error numbers, so that the disk
// layer above keeps the meaning (and the messages) the exam disk always had. A type of
// its own that must not be dropped: a result ignored on purpose is written (void).
enum class [[nodiscard]] WinError : std::uint32_t{};

constexpr std::uint32_t Number(WinError error) { return static_cast<std::uint32_t>(error); }

inline std::ostream& operator<<(std::ostream& out, WinError error) { return out << Number(error); }

// The numbers, each named once here; code compares and maps them by these names only.
inline constexpr WinError kErrorSuccess{0};
inline constexpr WinError kErrorFileNotFound{2};
inline constexpr WinError kErrorPathNotFound{3};
inline constexpr WinError kErrorTooManyOpenFiles{4};
inline constexpr WinError kErrorAccessDenied{5};
inline constexpr WinError kErrorInvalidHandle{6};
inline constexpr WinError kErrorWriteProtect{19};
inline constexpr WinError kErrorNotReady{21};
inline constexpr WinError kErrorGenFailure{31};
// Another handle of this program holds the file (it was opened sharing only reads).
inline constexpr WinError kErrorSharingViolation{32};
// The file system cannot store the requested change (DOS attributes without xattrs).
inline constexpr WinError kErrorNotSupported{50};
// CREATE_NEW on a name that is taken.
inline constexpr WinError kErrorFileExists{80};
inline constexpr WinError kErrorDiskFull{112};
// A path that is not on drive A: or a name Windows does not allow.
inline constexpr WinError kErrorInvalidName{123};
inline constexpr WinError kErrorAlreadyExists{183};
// A file larger than the caller reads.
inline constexpr WinError kErrorFileTooLarge{223};

// The numbers of the language runtime's own input/output errors, which share the error
// texts' table with the system's.
inline constexpr WinError kErrorReadBeyondEnd{100};
// A write that stored fewer bytes than it was given ("Disk full").
inline constexpr WinError kErrorShortWrite{101};
inline constexpr WinError kErrorInvalidNumericInput{106};

}  // namespace platform
