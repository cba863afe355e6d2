#include "platform/file_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/generic/filectrlg.h>
#include <wx/textctrl.h>

#include "platform/detail/chooser_dialog.h"
#include "platform/detail/text.h"

namespace {

// The title of the desktop's own open dialog in Japanese: "開く".
constexpr char kOpenTitle[] =
    "\x8a"
    "J\x82\xad";

}  // namespace

CFileDialog::CFileDialog(bool open, const char*, const char* file_name, DWORD, const char*, CWnd* parent)
    : open_(open), file_name_(file_name), parent_(parent)
{
}

INT_PTR CFileDialog::DoModal()
{
    wxDialog dialog(ChooserOwner(parent_), wxID_ANY, open_ ? FromCp932(kOpenTitle) : wxString(wxFileSelectorPromptStr),
                    wxDefaultPosition, wxSize(640, 440), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    const long style = open_ ? wxFC_OPEN : wxFC_SAVE;
    // No filter: every file is listed.
    auto* files = new wxGenericFileCtrl(&dialog, wxID_ANY, wxString(), FromCp932(file_name_), "*", style);
    auto* accept = new wxButton(&dialog, open_ ? wxID_OPEN : wxID_SAVE);
    LayOutChooser(dialog, files, accept);

    // A file named in the list or the name field, Return in that field, or a
    // double click: the chosen path. A folder opens instead.
    auto choose = [this, files, &dialog](const wxString& path) {
        if (path.empty()) return;
        if (wxFileName::DirExists(path)) {
            files->SetDirectory(path);
            return;
        }
        if (open_ && !wxFileName::FileExists(path)) return;
        path_ = CString(std::string(path.fn_str()));
        dialog.EndModal(wxID_OK);
    };
    files->Bind(wxEVT_FILECTRL_FILEACTIVATED, [files, choose](wxFileCtrlEvent&) { choose(files->GetPath()); });
    accept->Bind(wxEVT_BUTTON, [files, choose](wxCommandEvent&) { choose(files->GetPath()); });
    // The name field is the list's text field.
    wxTextCtrl* name = nullptr;
    for (wxWindow* child : files->GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) name = text;
    }
    if (name) FocusLocationField(dialog, name);
    return RunChooser(dialog) ? IDOK : IDCANCEL;
}
