#pragma once

// Owning libxcb's replies: the one helper of the layer's two X clients, the companion
// lookup's own connection and the window library's calls on Qt's.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::xcb {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

// A reply, freed as libxcb asks.
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The reply to a request, or null when an error came back in its place (a window that
// went meanwhile) or the connection failed. The error is dropped here rather than left to
// the connection's event queue: to the caller it reads as "nothing there".
template <class Cookie, class Value>
Reply<Value> Answer(xcb_connection_t* connection, Cookie cookie,
                    Value* (*reply_fn)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
  xcb_generic_error_t* error = nullptr;
  Value* reply = reply_fn(connection, cookie, &error);
  std::free(error);
  return Reply<Value>(reply);
}

}  // namespace platform::xcb
