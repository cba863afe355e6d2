#include "platform/file_dialog.h"

#include <wx/filedlg.h>

#include "platform/text.h"
#include "platform/win_app.h"

CFileDialog::CFileDialog(bool open, const char*, const char* file_name, DWORD flags, const char*, CWnd* parent)
    : open_(open), file_name_(file_name), flags_(flags), parent_(parent)
{
}

INT_PTR CFileDialog::DoModal()
{
    CWnd* owner = parent_ ? parent_ : (AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr);
    long style = open_ ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE;
    if (!open_ && (flags_ & OFN_OVERWRITEPROMPT)) style |= wxFD_OVERWRITE_PROMPT;
    // No filter: every file is listed.
    wxFileDialog dialog(owner ? owner->GetHandle() : nullptr, wxFileSelectorPromptStr, wxString(),
                        FromCp932(file_name_), "*", style);
    if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
    path_ = CString(std::string(dialog.GetPath().fn_str()));
    return IDOK;
}
