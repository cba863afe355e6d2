#include "platform/detail/message_dialog.h"

#include <gtk/gtk.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/detail/modal_owner.h"
#include "platform/detail/text.h"
#include "platform/resources.h"

void ShowMessageDialog(const char* text)
{
    // The toolkit's own message dialog draws no icon: this one is built.
    wxDialog dialog(ModalOwner(), wxID_ANY, FromCp932(FindString(AFX_IDS_APP_TITLE)), wxDefaultPosition, wxDefaultSize,
                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    auto* icon = new wxStaticBitmap(&dialog, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX));
    auto* message = new wxStaticText(&dialog, wxID_ANY, FromCp932(text));
    // As on the desktop's own message boxes, the text can be selected and
    // copied.
    GtkWidget* label = message->GetHandle();
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_widget_set_can_focus(label, TRUE);
    auto* ok = new wxButton(&dialog, wxID_OK);
    ok->SetDefault();
    dialog.SetAffirmativeId(wxID_OK);
    dialog.SetEscapeId(wxID_OK);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(icon, 0, wxALIGN_TOP | wxALL, 12);
    row->Add(message, 1, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 12);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    column->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    dialog.SetSizerAndFit(column);
    // Tab passes the focus between the button and the text, which is then
    // selected; the toolkit's own keyboard navigation skips labels.
    dialog.Bind(wxEVT_CHAR_HOOK, [ok, label](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_TAB) {
            event.Skip();
            return;
        }
        if (gtk_widget_has_focus(label)) {
            ok->SetFocus();
        } else {
            gtk_widget_grab_focus(label);
        }
    });
    CentreOnMainWindow(&dialog);
    ok->SetFocus();
    dialog.ShowModal();
    ReturnToMainWindow();
}
