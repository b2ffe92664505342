#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/cp936.h"

namespace platform {
namespace {

// Converts all of in, or reports the input offset of the first byte iconv refuses.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   std::size_t* bad_offset) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (bad_offset != nullptr) *bad_offset = 0;
    return std::nullopt;
  }
  std::string out;
  out.resize(in.size() * 2 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  std::size_t used = 0;
  bool ok = true;
  while (true) {
    char* dst = out.data() + used;
    std::size_t dst_left = out.size() - used;
    const std::size_t rc = iconv(cd, src_left > 0 ? &src : nullptr, &src_left, &dst, &dst_left);
    used = out.size() - dst_left;
    if (rc != static_cast<std::size_t>(-1)) {
      if (src_left == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    ok = false;  // EILSEQ: not convertible; EINVAL: truncated sequence at the end
    break;
  }
  if (ok) {
    // Flush any shift state (none for these encodings, but iconv's contract asks for it).
    char* dst = out.data() + used;
    std::size_t dst_left = out.size() - used;
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    used = out.size() - dst_left;
  }
  iconv_close(cd);
  if (!ok) {
    if (bad_offset != nullptr) *bad_offset = in.size() - src_left;
    return std::nullopt;
  }
  out.resize(used);
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToCp936(std::string_view utf8) {
  return Convert("CP936", "UTF-8", utf8, nullptr);
}

std::optional<std::string> Cp936ToUtf8(std::string_view cp936, std::size_t* bad_offset) {
  return Convert("UTF-8", "CP936", cp936, bad_offset);
}

std::string Cp936Literal(std::string_view utf8) {
  std::optional<std::string> converted = Utf8ToCp936(utf8);
  if (!converted) {
    std::fprintf(stderr, "exam-login: text not representable in code page 936\n");
    std::abort();
  }
  return *converted;
}

}  // namespace platform
