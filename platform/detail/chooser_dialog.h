// Inside the layer only: what the layer's own choosers (of a file, of a
// folder) share. They are built from the toolkit's lists rather than the
// desktop's own chooser, which records what it opens in the user's settings.
#pragma once

class CWnd;
class wxButton;
class wxDialog;
class wxString;
class wxTextCtrl;
class wxWindow;

// The window a chooser belongs to: `parent`, else the main window, else none.
wxWindow* ChooserOwner(CWnd* parent);
// Lays `list` out above Cancel and `accept` in the desktop's order, the
// accepting button last, on the right, and the default.
void LayOutChooser(wxDialog& dialog, wxWindow* list, wxButton* accept);
// The field that takes the keys first; Ctrl+L comes back to it with its
// text selected, as the desktop's chooser does for its location.
void FocusLocationField(wxDialog& dialog, wxTextCtrl* field);
// Shows the dialog, centred on the main window, until it ends; whether it
// ended with wxID_OK.
bool RunChooser(wxDialog& dialog);
