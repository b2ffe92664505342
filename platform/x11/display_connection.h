#pragma once

#include <xcb/xcb.h>

#include <memory>

#include "deadline.h"
#include "read_deadline.h"

namespace platform::x11 {

// The connection to the X display that DISPLAY names, on its screen, made and used
// within one deadline: name lookup, connect, the connection set-up and every reply
// after it. A display that has not answered by then counts as unreachable.
class DisplayConnection {
 public:
  explicit DisplayConnection(Deadline deadline);
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  // Connected, and neither failed nor out of time since.
  bool Usable() const;
  // Null when the connection was never made.
  xcb_connection_t* get() const { return connection_; }
  // The root window of the screen DISPLAY names.
  xcb_window_t root() const { return root_; }

 private:
  void Close();

  xcb_connection_t* connection_ = nullptr;
  std::unique_ptr<ReadDeadline> read_deadline_;
  xcb_window_t root_ = 0;
};

}  // namespace platform::x11
