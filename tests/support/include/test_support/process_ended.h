#pragma once

namespace ui_test {

// What a test's terminator throws where the program would end the process. It is no
// std::exception, so the application's guard lets it pass: a handler that ends the
// process fails the test unless the test expects it.
struct ProcessEnded {};

}  // namespace ui_test
