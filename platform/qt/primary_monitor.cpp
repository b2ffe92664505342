#include "primary_monitor.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <optional>

#include "xcb_reply.h"

namespace platform::ui {
namespace {

std::optional<QRect> RandrPrimary() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return std::nullopt;
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr == nullptr || !randr->present) return std::nullopt;
  // Monitors are a screen's; with several screens Qt knows which one its windows are on.
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  if (screens.rem != 1) return std::nullopt;
  // A server before RandR 1.5 answers with an error: no monitors.
  const auto monitors =
      xcb::Answer(c, xcb_randr_get_monitors(c, screens.data->root, /*get_active=*/1),
                  xcb_randr_get_monitors_reply);
  if (!monitors) return std::nullopt;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
       xcb_randr_monitor_info_next(&it)) {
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
