#pragma once
// A window opens with its frame on the screen, its title bar first.
//
// A window system may place a window by its inner part before it knows the
// frame it will give it: a dialog centred over the main window with Qt's
// guess of a frame then shows its title bar above the top of the screen,
// where the user can neither read it nor move the window by it.

class QWidget;

// Called as a window shows (its Show event): moves it, when its frame would
// leave the screen's available area, back into it (whole when it fits, else
// its top left corner at the area's). Before the window system has framed
// it, the frame is taken as wide as that of the program's other windows; the
// window is looked at again once it is framed (its first paint). Windows
// maximised, full screen, minimised, without a frame, and pop-ups are left
// alone.
void KeepWindowOnScreen(QWidget& window);
