#include "platform/folder_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirctrl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/detail/chooser_dialog.h"
#include "platform/detail/text.h"

namespace {

// "フォルダを開く".
constexpr char kTitle[] = "\x83t\x83H\x83\x8b\x83_\x82\xf0\x8aJ\x82\xad";

}  // namespace

CFolderDialog::CFolderDialog(CWnd* parent) : parent_(parent)
{
}

INT_PTR CFolderDialog::DoModal()
{
    wxDialog dialog(ChooserOwner(parent_), wxID_ANY, FromCp932(kTitle), wxDefaultPosition, wxSize(640, 440),
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* inside = new wxPanel(&dialog);
    auto* folders = new wxGenericDirCtrl(inside, wxID_ANY, wxGetCwd(), wxDefaultPosition, wxDefaultSize,
                                         wxDIRCTRL_DIR_ONLY | wxDIRCTRL_3D_INTERNAL);
    auto* location = new wxTextCtrl(inside, wxID_ANY, wxGetCwd(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(folders, 1, wxEXPAND | wxBOTTOM, 8);
    column->Add(location, 0, wxEXPAND);
    inside->SetSizer(column);
    auto* accept = new wxButton(&dialog, wxID_OPEN);
    LayOutChooser(dialog, inside, accept);

    // The folder chosen in the tree is the field's; the field's folder, once
    // it is one, is the dialog's answer.
    folders->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED,
                  [folders, location](wxTreeEvent&) { location->ChangeValue(folders->GetPath()); });
    auto choose = [this, location, &dialog] {
        const wxString path = location->GetValue();
        if (!wxFileName::DirExists(path)) return;
        path_ = CString(std::string(path.fn_str()));
        dialog.EndModal(wxID_OK);
    };
    accept->Bind(wxEVT_BUTTON, [choose](wxCommandEvent&) { choose(); });
    location->Bind(wxEVT_TEXT_ENTER, [choose](wxCommandEvent&) { choose(); });
    FocusLocationField(dialog, location);
    return RunChooser(dialog) ? IDOK : IDCANCEL;
}
