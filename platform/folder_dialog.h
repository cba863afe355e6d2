// The folder-open dialog: the folders as a tree, and a field holding the
// path of the one chosen, which may also be typed.
#pragma once

#include "platform/cstring.h"
#include "platform/wnd.h"

class CFolderDialog {
public:
    explicit CFolderDialog(CWnd* parent = nullptr);

    // IDOK when the user chose a folder, IDCANCEL otherwise.
    INT_PTR DoModal();
    // The chosen folder as the file system spells it.
    CString GetPathName() const { return path_; }

private:
    CWnd* parent_;
    CString path_;
};
