#include "platform/detail/chooser_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/detail/modal_owner.h"
#include "platform/win_app.h"

wxWindow* ChooserOwner(CWnd* parent)
{
    CWnd* owner = parent ? parent : (AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr);
    return owner ? owner->GetHandle() : nullptr;
}

void LayOutChooser(wxDialog& dialog, wxWindow* list, wxButton* accept)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(&dialog, wxID_CANCEL), 0, wxRIGHT, 8);
    buttons->Add(accept);
    accept->SetDefault();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(list, 1, wxEXPAND | wxALL, 8);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    dialog.SetSizer(column);
}

void FocusLocationField(wxDialog& dialog, wxTextCtrl* field)
{
    dialog.Bind(wxEVT_INIT_DIALOG, [field](wxInitDialogEvent& event) {
        event.Skip();
        field->SetFocus();
    });
    dialog.Bind(wxEVT_CHAR_HOOK, [field](wxKeyEvent& event) {
        if (event.GetKeyCode() == 'L' && event.GetModifiers() == wxMOD_CONTROL) {
            field->SetFocus();
            field->SelectAll();
            return;
        }
        event.Skip();
    });
}

bool RunChooser(wxDialog& dialog)
{
    dialog.SetEscapeId(wxID_CANCEL);
    CentreOnMainWindow(&dialog);
    const int result = dialog.ShowModal();
    ReturnToMainWindow();
    return result == wxID_OK;
}
