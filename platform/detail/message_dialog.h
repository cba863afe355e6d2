// The application's message box on the toolkit: the application title as
// caption, a warning icon, the text and an OK button.
#pragma once

// Shows the Shift-JIS text and waits until OK (or Return, or Escape) closes
// the box.
void ShowMessageDialog(const char* text);
