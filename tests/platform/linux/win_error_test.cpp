/*
 * Checks which Windows error number an errno value becomes, given the place where it arose. Each
 * table row is the parameter of one test, which maps the pair and compares the number. PrintTo and
 * CaseName only make the rows readable in the results.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/errno_error.h"

namespace {

using platform::ErrnoSite;

struct ErrnoCase {
  int err;
  ErrnoSite site;
  std::uint32_t expected;
};

void PrintTo(const ErrnoCase& c, std::ostream* os) {
  *os << "errno " << c.err << " at site " << static_cast<int>(c.site) << " -> " << c.expected;
}

class WinErrorFromErrnoTable : public testing::TestWithParam<ErrnoCase> {};

TEST_P(WinErrorFromErrnoTable, MapsAsTheTableSays) {
  const ErrnoCase& c = GetParam();
  EXPECT_EQ(platform::Number(platform::WinErrorFromErrno(c.err, c.site)), c.expected)
      << "errno " << c.err << " site " << static_cast<int>(c.site);
}

// The site's numeric value indexes kSites, so the order there must follow ErrnoSite. gtest needs
// unique names, so a pair of errno and site may appear only once in the table.
std::string CaseName(const testing::TestParamInfo<ErrnoCase>& info) {
  static const char* const kSites[] = {"Entry", "OnTheWay", "Mkdir"};
  const char* err = info.param.err == 0 ? "none" : strerrorname_np(info.param.err);
  return std::string(err) + "_" + kSites[static_cast<int>(info.param.site)];
}

constexpr ErrnoSite kEntry = ErrnoSite::kEntry;
constexpr ErrnoSite kOnTheWay = ErrnoSite::kFolderOnTheWay;
constexpr ErrnoSite kMkdir = ErrnoSite::kFolderCreation;

// The site can change the answer: ENOENT gives 2 at the entry but 3 on the way, and EEXIST gives
// 183 for a folder creation but 31 at an entry.
INSTANTIATE_TEST_SUITE_P(
    All, WinErrorFromErrnoTable,
    testing::Values(
        ErrnoCase{ENOENT, kEntry, 2}, ErrnoCase{ENOENT, kOnTheWay, 3}, ErrnoCase{ENOENT, kMkdir, 3},
        ErrnoCase{ENOTDIR, kEntry, 3}, ErrnoCase{EMFILE, kEntry, 4}, ErrnoCase{ENFILE, kEntry, 4},
        ErrnoCase{EACCES, kEntry, 5}, ErrnoCase{EPERM, kEntry, 5}, ErrnoCase{EISDIR, kEntry, 5},
        ErrnoCase{ELOOP, kOnTheWay, 5}, ErrnoCase{EROFS, kEntry, 19}, ErrnoCase{EROFS, kMkdir, 19},
        ErrnoCase{EIO, kEntry, 21}, ErrnoCase{ENXIO, kEntry, 21}, ErrnoCase{ENODEV, kEntry, 21},
        ErrnoCase{ENOMEDIUM, kEntry, 21}, ErrnoCase{ENOSPC, kEntry, 112},
        ErrnoCase{EDQUOT, kEntry, 112}, ErrnoCase{EEXIST, kMkdir, 183},
        ErrnoCase{EEXIST, kEntry, 31}, ErrnoCase{EINVAL, kEntry, 31},
        ErrnoCase{EOPNOTSUPP, kEntry, 31}, ErrnoCase{EBUSY, kEntry, 31}, ErrnoCase{0, kEntry, 0}),
    CaseName);

}  // namespace
