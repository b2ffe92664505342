#pragma once

#include <string>

namespace login {

// The login dialog's messages, as code page 936 byte strings.
const std::string& MsgTicketsDiffer();
const std::string& MsgNoName();
const std::string& MsgPaperCodeBad();
const std::string& MsgNoDisk();
const std::string& MsgTicketLength();
const std::string& MsgTicketLengthShort();
const std::string& MsgEntriesDiffer();
const std::string& MsgLoginDone();  // 64 bytes

}  // namespace login
