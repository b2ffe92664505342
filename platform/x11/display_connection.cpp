/*
 * Turns DISPLAY into a ready connection in one pass: parse the name, connect a socket, arm the
 * read deadline, find the authorization, let libxcb do the set-up, then pick the root window. A
 * step that fails ends the constructor early with connection_ null, which Usable reports as false.
 * Close serves both failed set-ups and destruction.
 */
#include "display_connection.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "display_auth.h"
#include "display_name.h"
#include "display_socket.h"
#include "quiet_stderr.h"

namespace platform::x11 {

DisplayConnection::DisplayConnection(Deadline deadline) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return;
  const std::optional<DisplayName> name = ParseDisplayName(display);
  if (!name) return;
  linux_impl::UniqueFd socket = ConnectDisplaySocket(*name, deadline);
  if (!socket.valid()) return;
  const int fd = socket.get();
  read_deadline_ = std::make_unique<ReadDeadline>(fd, deadline);
  std::optional<DisplayAuth> auth = AuthForDisplaySocket(fd, name->number);
  xcb_auth_info_t auth_info{};
  if (auth) {
    auth_info.namelen = static_cast<int>(auth->name.size());
    auth_info.name = auth->name.data();
    auth_info.datalen = static_cast<int>(auth->data.size());
    auth_info.data = auth->data.data();
  }
  {
    QuietStderr quiet;
    // libxcb owns the descriptor from here and closes it, also when the set-up fails.
    connection_ = xcb_connect_to_fd(socket.release(), auth ? &auth_info : nullptr);
  }
  // libxcb reports a failed set-up through an error object, not null, and that object still needs
  // the xcb_disconnect in Close.
  if (xcb_connection_has_error(connection_) != 0) {
    Close();
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // For ":0.1" on a one-screen server the single step takes rem from 1 to 0, so the connection is
  // closed instead of using screen 0.
  for (int i = 0; i < name->screen && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    Close();
    return;
  }
  root_ = screens.data->root;
}

DisplayConnection::~DisplayConnection() { Close(); }

bool DisplayConnection::Usable() const {
  return connection_ != nullptr && xcb_connection_has_error(connection_) == 0;
}

void DisplayConnection::Close() {
  // The watcher goes first, while the descriptor is still this connection's.
  read_deadline_.reset();
  if (connection_ != nullptr) xcb_disconnect(connection_);
  connection_ = nullptr;
}

}  // namespace platform::x11
