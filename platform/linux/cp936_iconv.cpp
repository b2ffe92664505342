#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/cp936.h"

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One conversion descriptor per direction and thread, opened on first use and kept: the
// fields convert on every keystroke, and opening one loads and sets up the gconv module
// each time. The shift state is reset before every conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != kNoConverter) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Converts all of in, or reports the input offset of the first byte iconv refuses.
std::optional<std::string> Convert(const Converter& converter, std::string_view in,
                                   std::size_t* bad_offset) {
  const iconv_t cd = converter.get();
  if (cd == kNoConverter) {
    if (bad_offset != nullptr) *bad_offset = 0;
    return std::nullopt;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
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
  if (!ok) {
    if (bad_offset != nullptr) *bad_offset = in.size() - src_left;
    return std::nullopt;
  }
  out.resize(used);
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToCp936(std::string_view utf8) {
  thread_local const Converter converter("CP936", "UTF-8");
  return Convert(converter, utf8, nullptr);
}

std::optional<std::string> Cp936ToUtf8(std::string_view cp936, std::size_t* bad_offset) {
  thread_local const Converter converter("UTF-8", "CP936");
  return Convert(converter, cp936, bad_offset);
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
