// The application's message box: the application title as caption, an OK
// button and a warning icon. Every problem the viewer reports goes through it.
#pragma once

#include <functional>

#include "platform/win_types.h"

// Shows the Shift-JIS text and waits for OK; returns the button pressed.
int AfxMessageBox(const char* text);

// Where message boxes go. Tests point it at a recorder; an empty handler
// restores the default.
using MessageBoxHandler = std::function<void(const char* text)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
