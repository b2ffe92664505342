#include "primary_monitor.h"

#include <dlfcn.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <optional>

#include "xcb_reply.h"

namespace platform::ui {
namespace {

// libxcb-randr's functions, from the copy Qt's xcb platform has loaded. The program does
// not link the library itself: every start would load it, also the ones that end before
// any window (the companion hand-off, no disk; see docs/performance.md).
struct Randr {
  xcb_extension_t* id;
  decltype(&xcb_randr_get_monitors) get_monitors;
  decltype(&xcb_randr_get_monitors_reply) get_monitors_reply;
  decltype(&xcb_randr_get_monitors_monitors_iterator) monitors_iterator;
  decltype(&xcb_randr_monitor_info_next) monitor_info_next;
};

template <class T>
bool Take(void* library, const char* name, T& function) {
  function = reinterpret_cast<T>(dlsym(library, name));
  return function != nullptr;
}

std::optional<Randr> LoadedRandr() {
  // Never unloaded: Qt's platform holds it for the life of the process.
  void* library = dlopen("libxcb-randr.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return std::nullopt;
  Randr randr{};
  if (!Take(library, "xcb_randr_id", randr.id) ||
      !Take(library, "xcb_randr_get_monitors", randr.get_monitors) ||
      !Take(library, "xcb_randr_get_monitors_reply", randr.get_monitors_reply) ||
      !Take(library, "xcb_randr_get_monitors_monitors_iterator", randr.monitors_iterator) ||
      !Take(library, "xcb_randr_monitor_info_next", randr.monitor_info_next)) {
    return std::nullopt;
  }
  return randr;
}

std::optional<QRect> RandrPrimary() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return std::nullopt;
  static const std::optional<Randr> randr = LoadedRandr();
  if (!randr) return std::nullopt;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, randr->id);
  if (extension == nullptr || !extension->present) return std::nullopt;
  // Monitors are a screen's; with several screens Qt knows which one its windows are on.
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  if (screens.rem != 1) return std::nullopt;
  // A server before RandR 1.5 answers with an error: no monitors.
  const auto monitors = xcb::Answer(c, randr->get_monitors(c, screens.data->root, /*get_active=*/1),
                                    randr->get_monitors_reply);
  if (!monitors) return std::nullopt;
  for (auto it = randr->monitors_iterator(monitors.get()); it.rem; randr->monitor_info_next(&it)) {
    if (it.data->primary) return QRect(it.data->x, it.data->y, it.data->width, it.data->height);
  }
  return std::nullopt;
}

}  // namespace

QRect PrimaryMonitor() {
  if (const auto area = RandrPrimary()) return *area;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

}  // namespace platform::ui
