/*
 * Builds the fixed Chinese texts of the welcome window, one vector per memo, with each source
 * literal passed through Cp936Literal so that callers get code page 936 text.
 */
#include "shell/welcome_texts.h"

#include "platform/cp936.h"

namespace shell {

using platform::Cp936Literal;

std::vector<std::string> BannerLines() {
  // The empty entries count as lines and keep the spacing.
  return {
      Cp936Literal(""),
      Cp936Literal("  Velmora普通高校计算机等级考试"),
      Cp936Literal(""),
      Cp936Literal("            (二级)"),
  };
}

std::vector<std::string> NoticeLines() {
  return {
      Cp936Literal(""),
      Cp936Literal(" 1. 考试时间规定为70分钟；"),
      Cp936Literal(" 2. 考生在考试前应进行登录，并在登录"),
      Cp936Literal("    窗口按要求正确输入准考证号、姓名"),
      Cp936Literal("    及试卷代号，未经登录的考盘将不予"),
      Cp936Literal("    评阅；"),
      Cp936Literal(" 3. 考生在考试过程中应及时按试卷要求"),
      Cp936Literal("    进行存盘，以免在考试过程中因机器"),
      Cp936Literal("    故障造成损失；"),
      Cp936Literal(" 4. 认真阅读本须知后，请单击“登录”"),
      Cp936Literal("    按钮。"),
  };
}

}  // namespace shell
