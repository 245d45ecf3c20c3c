#pragma once
// A window opens with its frame on the screen, its title bar first.
//
// A window is placed as Qt and the window system place it: a dialog centred
// over the window it belongs to, a window where the program put it. Only a
// window whose frame would open off the screens is moved onto one, once
// Qt has placed it: a window system may place a window by its inner part
// before it knows the frame it will give it, and a dialog centred over the
// main window with Qt's guess of a frame then shows its title bar above the
// top of the screen, where the user can neither read it nor move the window
// by it. A place the user chose stays: a window left partly off the screen
// is shown again there after it was hidden or minimised.

class QEvent;
class QWidget;

// Called as a window shows (its Show event). When Qt or the program shows it
// at a place or size it has not been seen at before, the window is looked at
// once, at its first paint (Qt has placed it by then and the window system
// framed it), and moved, when its frame leaves the screens' available area,
// into the area of its screen (whole when it fits, else its top left corner
// at the area's). A window shown again as it was hidden, and one the window
// system shows again (a spontaneous event: restored from minimised), are
// left where they are. A frame not known at the first paint is taken as wide
// as that of the program's other windows. Windows maximised, full screen,
// minimised, without a frame, and pop-ups are left alone.
void KeepWindowOnScreen(QWidget& window, const QEvent& show);
