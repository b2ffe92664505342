/*
 * Holds the rules for collecting login records: what to do with a disk, what a collected copy is
 * called and how far the collection has come. CollectedName joins ticket, volume and content hash
 * with underscores, after the first two have been cut down to letters, digits and, in the volume,
 * dashes, so neither can bring in a path separator.
 */
#include "exam_disk/rules/collection.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/ascii_case.h"

namespace exam_disk {
namespace {

constexpr std::string_view kRecordSuffix = ".nam";
constexpr std::size_t kMaxTicketInName = 20;
constexpr std::size_t kMaxVolumeInName = 36;
constexpr std::size_t kHashDigits = 8;

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string TicketPart(std::optional<std::string_view> ticket) {
  if (!ticket) return "undecoded";
  // An unsuitable ticket is replaced whole, not shortened: one of 21 characters gives "ticket", as
  // does an empty one.
  if (ticket->empty() || ticket->size() > kMaxTicketInName ||
      !std::all_of(ticket->begin(), ticket->end(), IsAsciiAlnum)) {
    return "ticket";
  }
  return std::string(*ticket);
}

std::string VolumePart(std::string_view volume) {
  std::string part;
  for (char c : volume) {
    // Other characters are skipped, so "ab/c d" becomes "abcd"; once 36 are kept, the rest are
    // ignored.
    if ((IsAsciiAlnum(c) || c == '-') && part.size() < kMaxVolumeInName) part += c;
  }
  if (part.empty() || part.find_first_not_of('-') == std::string::npos) return "folder";
  return part;
}

std::string HashPart(std::string_view bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string part;
  // Four digest bytes give the eight digits, high half first: 0x3F, 0xA0 starts the part with
  // "3fa0".
  for (std::size_t i = 0; i < kHashDigits / 2; ++i) {
    part += kHex[digest[i] >> 4];
    part += kHex[digest[i] & 0x0F];
  }
  return part;
}

}  // namespace

std::string CollectedName(std::optional<std::string_view> ticket, std::string_view volume,
                          std::string_view record_bytes) {
  return TicketPart(ticket) + '_' + VolumePart(volume) + '_' + HashPart(record_bytes) +
         std::string(kRecordSuffix);
}

std::string CollectedNameAttempt(std::string_view name, unsigned attempt) {
  std::string_view stem = name;
  // The suffix is cut by length without being compared, so name must end in it: "a_b_0a1b2c3d.nam"
  // with attempt 2 gives "a_b_0a1b2c3d-2.nam".
  if (stem.size() >= kRecordSuffix.size()) stem.remove_suffix(kRecordSuffix.size());
  return std::string(stem) + '-' + std::to_string(attempt) + std::string(kRecordSuffix);
}

bool IsCollectedRecordName(std::string_view name) {
  // The size must exceed the suffix's, so ".nam" alone does not count, and neither does a name
  // with a leading dot; "A.NAM" does.
  return name.size() > kRecordSuffix.size() && name.front() != '.' &&
         platform::EqualIgnoringAsciiCase(name.substr(name.size() - kRecordSuffix.size()),
                                          kRecordSuffix);
}

DiskVerdict DecideDisk(const DiskSighting& sighting) {
  // The order matters: a run tag outweighs even a complete record. After that a non-empty record
  // is collected, while an empty one, or a temporary one alone, means an interrupted login.
  if (sighting.run_tag) return DiskVerdict::kExamRunning;
  if (sighting.record_size && *sighting.record_size > 0) return DiskVerdict::kCollect;
  if (sighting.record_size || sighting.record_temporary) return DiskVerdict::kInterrupted;
  return DiskVerdict::kNoRecord;
}

Progress CollectionProgress(const std::set<std::string, std::less<>>& tickets,
                            const std::optional<std::vector<RosterEntry>>& roster) {
  if (!roster) return {tickets.size(), std::nullopt};
  // Counts roster entries, not tickets, so tickets outside the roster add nothing: three tickets
  // of which two are among 30 entries give 2 of 30.
  const auto collected = std::count_if(roster->begin(), roster->end(), [&](const RosterEntry& e) {
    return tickets.contains(e.ticket);
  });
  return {static_cast<std::size_t>(collected), roster->size()};
}

std::string ProgressText(const Progress& progress) {
  std::string text = std::to_string(progress.collected);
  if (progress.of) text += '/' + std::to_string(*progress.of);
  return text;
}

}  // namespace exam_disk
