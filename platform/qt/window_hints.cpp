/*
 * Replaces one X11 property on a window, five 32-bit words of which the first three are built from
 * the bit constants, and returns without writing anything when there is no X connection or the
 * atom can't be had.
 */
#include "window_hints.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstring>

#include "xcb_reply.h"

namespace platform::ui {
namespace {

// The MWM hints, as Motif defines them and window managers read them.
constexpr uint32_t kHintsFunctions = 1u << 0;
constexpr uint32_t kHintsDecorations = 1u << 1;
// Function and decoration bits are separate sets: 1u << 2 means move here but resize handles
// below.
constexpr uint32_t kFunctionResize = 1u << 1;
constexpr uint32_t kFunctionMove = 1u << 2;
constexpr uint32_t kFunctionClose = 1u << 5;
constexpr uint32_t kDecorBorder = 1u << 1;
constexpr uint32_t kDecorResizeHandles = 1u << 2;
constexpr uint32_t kDecorTitle = 1u << 3;

}  // namespace

void AskCaptionFrameAndClose(QWidget& window) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  // The 0 creates the atom if no client has yet; the length leaves out the terminating zero.
  const auto atom =
      xcb::Answer(c, xcb_intern_atom(c, 0, std::strlen(kName), kName), xcb_intern_atom_reply);
  if (!atom) return;
  // flags, functions, decorations, input mode, status
  const std::array<uint32_t, 5> hints{kHintsFunctions | kHintsDecorations,
                                      kFunctionResize | kFunctionMove | kFunctionClose,
                                      kDecorBorder | kDecorResizeHandles | kDecorTitle, 0, 0};
  // The property's type is its own atom. Format 32 makes the length count words, 5, not 20 bytes.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom->atom, atom->atom, 32, hints.size(),
                      hints.data());
}

}  // namespace platform::ui
