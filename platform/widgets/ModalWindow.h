#pragma once
// A modal window the program waits on, kept where the user can see it.
//
// Such a window offers no minimise button, but a window manager may still
// minimise it (some ignore the hint, and keyboard shortcuts do not look at
// it). The program then waits on a window nobody sees, and the window behind
// it shows a run still going and answers nothing. After this call the window
// comes back as soon as it is minimised on its own; minimised together with
// the window it belongs to, it stays down and comes back with that window.

class QWidget;

// The window's flags: a title and a close button, no minimise or maximise.
// `tool` makes it a tool window rather than a dialog.
void SetModalWindowButtons(QWidget& window, bool tool = false);

// Makes a window made without a parent belong to `front` (its window) for the
// window system: kept over it, minimised and restored with it. Who deletes
// the window does not change.
void SetModalWindowOwner(QWidget& window, QWidget* front);

// Brings `window` back whenever it is minimised while its owner (the window
// of its parent, or the one it was made to belong to) is not, and gives it
// the keyboard whenever it is shown. Lives as long as the window; a second
// call adds nothing.
void KeepModalWindowShown(QWidget& window);

// The window of the program the user works in, to which a message or
// dialog about to open belongs: the active window while it is shown; when
// none is (the keyboard is in another program, or the active window was
// just hidden, as a progress window is at the end of its run) the modal
// window shown, else the main window, else another window the user sees.
// A tool window (kept on top while it works, as the progress window) comes
// last, even when active. Null only while the program shows no window.
QWidget* WindowInFront();

// Readies a window the program is about to wait on (every message and
// dialog), before it is shown: it belongs to the window the user works in
// (`front`, when it was made without a parent; WindowInFront() when `front`
// is none or not shown, so that it never belongs to a window nobody sees
// and is never left behind the window the user clicks next), stays on top while another window of the program does
// (one that stays on top would hide it: the user could neither see nor reach
// what the program waits on, and the program would look frozen), and is kept
// shown and given the keyboard as KeepModalWindowShown does. A window made to
// stay on top keeps that; one this call made so is not so any more once no
// other window stays on top.
void PrepareModalWindow(QWidget& window, QWidget* front);
