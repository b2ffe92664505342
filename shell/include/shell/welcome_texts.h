#pragma once

#include <string>
#include <vector>

namespace shell {

// The welcome window's texts, code page 936, one entry a line.
std::vector<std::string> BannerLines();  // Memo1: four lines
std::vector<std::string> NoticeLines();  // Memo2: eleven lines

}  // namespace shell
