// expected_record TICKET NAME PAPER_CODE: writes to standard output the bytes of the login
// record that exam-login must leave for these fields, typed as UTF-8 texts and stored in
// code page 936. The process tests compare the record file on the disk with it, so that
// they hold no encoder of the record of their own.
#include <cstdio>
#include <optional>
#include <string>

#include "disk/record_layout.h"
#include "platform/cp936.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: expected_record TICKET NAME PAPER_CODE (UTF-8 texts)\n");
    return 2;
  }
  std::optional<std::string> fields[3];
  for (int i = 0; i < 3; ++i) {
    fields[i] = platform::Utf8ToCp936(argv[i + 1]);
    if (!fields[i]) {
      std::fprintf(stderr, "expected_record: '%s' is not UTF-8 text that code page 936 holds\n",
                   argv[i + 1]);
      return 2;
    }
  }
  const std::string bytes = disk::LoginRecordBytes(*fields[0], *fields[1], *fields[2]);
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "expected_record: cannot write the record to standard output\n");
    return 1;
  }
  return 0;
}
