// The input/output error texts in one process with exam-disk's catalogue bound under a
// Chinese locale, as on a machine with the package installed: exam-login's wording stays
// the English the candidate has always seen, exam-disk's follows the staff's language.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

#include "disk/io_error.h"
#include "exam_disk/words/io_error_text.h"
#include "exam_disk/words/language.h"
#include "test_support/drives.h"

namespace {

using test_support::ScopedEnv;

struct WordingCase {
  std::uint32_t number;
  const char* english;
  const char* chinese;
};
void PrintTo(const WordingCase& c, std::ostream* os) { *os << c.number; }

class IoErrorWording : public testing::TestWithParam<WordingCase> {
 protected:
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  ScopedEnv lc_all_{"LC_ALL", "zh_CN.UTF-8"};
  ScopedEnv language_{"LANGUAGE", nullptr};
  ScopedEnv dir_{"EXAM_DISK_LOCALEDIR", EXAM_DISK_BUILD_LOCALEDIR};
};

TEST_P(IoErrorWording, ExamLoginKeepsItsEnglishWhereExamDiskSpeaksChinese) {
  exam_disk::UseStaffLanguage();
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  ASSERT_EQ(std::string(messages != nullptr ? messages : ""), "zh_CN.UTF-8")
      << "the locale zh_CN.UTF-8 is not installed (Debian package locales-all)";
  const platform::WinError number{GetParam().number};
  EXPECT_EQ(disk::IoErrorText(number), GetParam().english);
  EXPECT_EQ(disk::InOutError(number).text(), GetParam().english);
  EXPECT_EQ(exam_disk::IoErrorStaffText(number), GetParam().chinese);
}

INSTANTIATE_TEST_SUITE_P(Numbers, IoErrorWording,
                         testing::Values(WordingCase{5, "File access denied", "文件访问被拒绝"},
                                         WordingCase{101, "Disk full", "盘已满"},
                                         WordingCase{21, "I/O error 21", "I/O 错误 21"}));

// exam-disk's table marks for translation exactly the texts exam-login shows: unbound,
// the two agree for every number.
TEST(IoErrorStaffText, IsExamLoginsEnglishWithoutACatalogue) {
  for (std::uint32_t n = 0; n < 300; ++n) {
    EXPECT_EQ(exam_disk::IoErrorStaffText(platform::WinError{n}),
              disk::IoErrorText(platform::WinError{n}));
  }
}

}  // namespace
