#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace disk_test {

// A login record and the file it must give, the bytes worked out by hand from the mask
// (kFixtureMask), not by the encoder under test.
struct RecordFixture {
  const char* label;
  std::string ticket;
  std::string name;  // code page 936
  std::string paper_code;
  std::string_view hex;
};
inline void PrintTo(const RecordFixture& f, std::ostream* os) { *os << f.label; }

// Ten-digit ticket, empty name, three-character code: 64 bytes, the name's length cell at
// offset 44 holds 0 and is followed by the code's length cell, 3.
RecordFixture EmptyNameFixture();
// "LI MING": the inner blank is a data cell like any other byte.
RecordFixture InnerBlankFixture();
// A Chinese name: two code page 936 bytes, two data cells, per character.
RecordFixture ChineseNameFixture();

}  // namespace disk_test
