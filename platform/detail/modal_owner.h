// Where a modal window of the program goes: above every window the program
// shows, centred on its main window.
#pragma once

class wxWindow;

// The window a new modal window is to be transient for, so that the window
// manager keeps it above the program's other windows: the modeless dialog
// shown last, else the main window (none without one). Events pending now
// (a window about to appear) are handled first.
wxWindow* ModalOwner();

// Makes the main window the active one again once a modal window has
// closed: the window manager would activate the window the modal one was
// transient for, which may be the panel, and the keys belong to the main
// window's view.
void ReturnToMainWindow();

// Moves `window` so that it is centred on the program's main window (on the
// screen when there is none).
void CentreOnMainWindow(wxWindow* window);
