// expected_record TICKET NAME PAPER_CODE: writes to standard output the bytes of the login
// record that exam-login must leave for these fields, typed as UTF-8 texts and stored in
// code page 936. The process tests compare the record file on the disk with it, so that
// they hold no encoder of the record of their own.
//
// expected_record --batch FOLDER: the same for every line "TICKET NAME PAPER_CODE" (blank
// separated, the name without blanks) of standard input, each into FOLDER/TICKET.nam, so
// that a benchmark makes a hundred thousand records without a process each.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "disk/record_layout.h"
#include "platform/cp936.h"

namespace {

// The record's bytes, or nullopt (with the reason on stderr) for a text that code page 936
// cannot hold.
std::optional<std::string> RecordFor(const std::string& ticket, const std::string& name,
                                     const std::string& code) {
  const std::string* texts[3] = {&ticket, &name, &code};
  std::string fields[3];
  for (int i = 0; i < 3; ++i) {
    std::optional<std::string> converted = platform::Utf8ToCp936(*texts[i]);
    if (!converted) {
      std::fprintf(stderr, "expected_record: '%s' is not UTF-8 text that code page 936 holds\n",
                   texts[i]->c_str());
      return std::nullopt;
    }
    fields[i] = std::move(*converted);
  }
  return disk::LoginRecordBytes(fields[0], fields[1], fields[2]);
}

int Batch(const std::string& folder) {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string ticket, name, code;
    if (!(words >> ticket >> name >> code)) {
      std::fprintf(stderr, "expected_record: not 'TICKET NAME PAPER_CODE': %s\n", line.c_str());
      return 2;
    }
    const std::optional<std::string> bytes = RecordFor(ticket, name, code);
    if (!bytes) return 2;
    std::ofstream out(folder + "/" + ticket + ".nam", std::ios::binary | std::ios::trunc);
    if (!out.write(bytes->data(), static_cast<std::streamsize>(bytes->size())) || !out.flush()) {
      std::fprintf(stderr, "expected_record: cannot write %s/%s.nam\n", folder.c_str(),
                   ticket.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--batch") return Batch(argv[2]);
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: expected_record TICKET NAME PAPER_CODE (UTF-8 texts)\n"
                 "       expected_record --batch FOLDER <LINES\n");
    return 2;
  }
  const std::optional<std::string> bytes = RecordFor(argv[1], argv[2], argv[3]);
  if (!bytes) return 2;
  if (std::fwrite(bytes->data(), 1, bytes->size(), stdout) != bytes->size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "expected_record: cannot write the record to standard output\n");
    return 1;
  }
  return 0;
}
