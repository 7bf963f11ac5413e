// Our stand-ins for window and view services the widgets rely on: embedding a view, window styles.
#pragma once

class QWidget;

namespace widgets {

/// Adds `child` to `container` pinned to its four edges (it follows the container's size).
void embed(QWidget* container, QWidget* child);

/// The traits of a window's frame, as bits.
enum StyleMask : unsigned {
    titled = 0x1,
    closable = 0x2,
    miniaturizable = 0x4,
    resizable = 0x8,
    texturedBackground = 0x100,
    fullSizeContentView = 0x8000,
};

/// Gives the window the frame the mask names: a title bar with the buttons named, no frame
/// without `titled`, and a fixed size without `resizable`. Texture and full-size content have no
/// counterpart here and are only kept. A shown window stays shown.
void setStyleMask(QWidget* window, unsigned mask);
unsigned styleMask(const QWidget* window);

/// Kept for the window's frame to read; the desktop's window manager draws the title bar here.
void setTitlebarAppearsTransparent(QWidget* window, bool transparent);
bool titlebarAppearsTransparent(const QWidget* window);

/// A press of the left button on the window's background (where no control takes it) moves the window.
void setMovableByWindowBackground(QWidget* window, bool movable);
bool isMovableByWindowBackground(const QWidget* window);

} // namespace widgets
