// The file-open (or save) dialog.
#pragma once

#include <memory>

#include "platform/cstring.h"
#include "platform/wnd.h"

class CFileDialog {
public:
    // `flags` are taken for the callers' sake: the dialog always behaves as
    // the default ones say (no read-only box; a save asks before replacing).
    CFileDialog(bool open, const char* default_ext = nullptr, const char* file_name = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);

    // IDOK when the user chose a file, IDCANCEL otherwise.
    INT_PTR DoModal();
    // The chosen path as the file system spells it.
    CString GetPathName() const { return path_; }

private:
    bool open_;
    CString file_name_;
    CWnd* parent_;
    CString path_;
};
