// Writes the fuzzer's seed corpus into the folder given: valid login records made with
// the record layout (so they follow the build's mask) and one of each malformed kind.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "disk/record_layout.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::string good = disk::LoginRecordBytes("0123456789", "\xD5\xC5\xC8\xFD", "VB1");
  std::string upper_half = good;
  upper_half[6] = '\x01';  // upper half of the first data cell
  std::string oversize = good;
  oversize[44] = '\x7F';  // the name's length cell claims more than follows
  const std::vector<std::pair<const char*, std::string>> seeds = {
      {"good", good},
      {"empty_name", disk::LoginRecordBytes("0123456789", "", "VFP")},
      {"all_empty", disk::LoginRecordBytes("", "", "")},
      {"blanks_tab", disk::LoginRecordBytes("0123456789", "a \tb\\\"", "JAVA 1")},
      {"truncated", good.substr(0, good.size() - 2)},
      {"oversize_length", oversize},
      {"upper_half", upper_half},
      {"trailing", good + std::string(4, '\0')},
      {"invalid_cp936", disk::LoginRecordBytes("0123456789", "\xFF\xFF", "VC")},
      {"cut_lead_byte", disk::LoginRecordBytes("0123456789", "\xD5", "VC1")},
  };
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_seeds: cannot write %s\n", (folder / name).c_str());
      return 1;
    }
  }
  return 0;
}
