/*
 * Defines one function per message, each returning a reference to its own static string in code
 * page 936, so callers may keep the reference while the program runs and need no copy.
 */
#include "login/messages.h"

#include "platform/cp936.h"

namespace login {

// Each text is converted from its readable UTF-8 form once, on first use.
#define EXAM_MESSAGE(name, utf8)                                  \
  const std::string& name() {                                     \
    static const std::string text = platform::Cp936Literal(utf8); \
    return text;                                                  \
  }

// A text that code page 936 cannot hold aborts the program at that function's first call.
EXAM_MESSAGE(MsgTicketsDiffer, "两次输入的准考证号不一致！重新输入！")
EXAM_MESSAGE(MsgNoName, "未输入姓名！重新输入！")
EXAM_MESSAGE(MsgPaperCodeBad, "试卷代号有错！重新输入！")
EXAM_MESSAGE(MsgNoDisk, "A驱中无盘!")
EXAM_MESSAGE(MsgTicketLength, "准考证位数不对！重新输入！")
EXAM_MESSAGE(MsgTicketLengthShort, "准考证位数不对！")
EXAM_MESSAGE(MsgEntriesDiffer, "两次输入不一致！重新输入！")
EXAM_MESSAGE(MsgLoginDone,
             "\r\n\r\n"
             "      登  录  成  功！"
             "\r\n\r\n\r\n"
             "请按试卷要求自行完成上机考试"
             "\r\n\r\n")

#undef EXAM_MESSAGE

}  // namespace login
