/*
 * Builds sample logins paired with their expected record bytes as hex text, where length cells are
 * plain and data cells are XORed with the mask. The hex views point at string literals, so they
 * outlive the returned fixture.
 */
#include "record_fixtures.h"

#include "platform/cp936.h"

namespace disk_test {

RecordFixture EmptyNameFixture() {
  // The first ticket digit '2' is 0x32, and 0x32 ^ 0x5A3C = 0x5A0E, stored low byte first as
  // 0e5a0000.
  return {"EmptyName", "2024123456", "", "VB1",
          "0a000000 0e5a0000 0c5a0000 0e5a0000 085a0000 0d5a0000 0e5a0000 0f5a0000"
          "085a0000 095a0000 0a5a0000 00000000 03000000 6a5a0000 7e5a0000 0d5a0000"};
}

RecordFixture InnerBlankFixture() {
  return {"InnerBlank", "0123456789", "LI MING", "JAVA2",
          "0a000000 0c5a0000 0d5a0000 0e5a0000 0f5a0000 085a0000 095a0000 0a5a0000"
          "0b5a0000 045a0000 055a0000 07000000 705a0000 755a0000 1c5a0000 715a0000"
          "755a0000 725a0000 7b5a0000 05000000 765a0000 7d5a0000 6a5a0000 7d5a0000"
          "0e5a0000"};
}

RecordFixture ChineseNameFixture() {
  // 张三 is D5 C5 C8 FD in code page 936.
  return {"ChineseName", "1357924680", platform::Cp936Literal("张三"), "VFP",
          "0a000000 0d5a0000 0f5a0000 095a0000 0b5a0000 055a0000 0e5a0000 085a0000"
          "0a5a0000 045a0000 0c5a0000 04000000 e95a0000 f95a0000 f45a0000 c15a0000"
          "03000000 6a5a0000 7a5a0000 6c5a0000"};
}

}  // namespace disk_test
