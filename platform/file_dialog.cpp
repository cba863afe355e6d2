#include "platform/file_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/generic/filectrlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/detail/modal_owner.h"
#include "platform/detail/text.h"
#include "platform/win_app.h"

namespace {

// The title of the desktop's own open dialog in Japanese: "開く".
constexpr char kOpenTitle[] =
    "\x8a"
    "J\x82\xad";

}  // namespace

CFileDialog::CFileDialog(bool open, const char*, const char* file_name, DWORD flags, const char*, CWnd* parent)
    : open_(open), file_name_(file_name), flags_(flags), parent_(parent)
{
}

INT_PTR CFileDialog::DoModal()
{
    CWnd* owner = parent_ ? parent_ : (AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr);
    // The toolkit's own chooser records the files it opens and its folders
    // in the user's settings, however it is configured; this one, built from
    // the toolkit's file list, writes nothing.
    wxDialog dialog(owner ? owner->GetHandle() : nullptr, wxID_ANY,
                    open_ ? FromCp932(kOpenTitle) : wxString(wxFileSelectorPromptStr), wxDefaultPosition,
                    wxSize(640, 440), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    const long style = open_ ? wxFC_OPEN : wxFC_SAVE;
    // No filter: every file is listed.
    auto* files = new wxGenericFileCtrl(&dialog, wxID_ANY, wxString(), FromCp932(file_name_), "*", style);
    // The desktop's order: the accepting button last, on the right.
    auto* accept = new wxButton(&dialog, open_ ? wxID_OPEN : wxID_SAVE);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(&dialog, wxID_CANCEL), 0, wxRIGHT, 8);
    buttons->Add(accept);
    accept->SetDefault();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(files, 1, wxEXPAND | wxALL, 8);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    dialog.SetSizer(column);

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
    // The name field takes the keys first; Ctrl+L comes back to it with its
    // text selected, as the desktop's chooser does for its location.
    wxTextCtrl* name = nullptr;
    for (wxWindow* child : files->GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) name = text;
    }
    if (name) {
        dialog.Bind(wxEVT_INIT_DIALOG, [name](wxInitDialogEvent& event) {
            event.Skip();
            name->SetFocus();
        });
        dialog.Bind(wxEVT_CHAR_HOOK, [name](wxKeyEvent& event) {
            if (event.GetKeyCode() == 'L' && event.GetModifiers() == wxMOD_CONTROL) {
                name->SetFocus();
                name->SelectAll();
                return;
            }
            event.Skip();
        });
    }
    dialog.SetEscapeId(wxID_CANCEL);
    CentreOnMainWindow(&dialog);
    const int result = dialog.ShowModal();
    ReturnToMainWindow();
    return result == wxID_OK ? IDOK : IDCANCEL;
}
