#include "platform/dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clntdata.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "platform/detail/font.h"
#include "platform/detail/icon.h"
#include "platform/detail/modal_owner.h"
#include "platform/detail/text.h"
#include "platform/resources.h"
#include "platform/win_app.h"

namespace {

int MulDiv(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

// GTK will not draw a slider or check box below its theme's minimum
// height; such a control grows about its centre line.
void GrowToMinimumHeight(wxWindow* control, wxRect rect)
{
    const int minimum = control->GetBestSize().y;
    if (minimum > rect.height) {
        rect.y -= (minimum - rect.height) / 2;
        rect.height = minimum;
    }
    control->SetSize(rect);
}

// Where a label's template puts it, kept with the label so that new texts
// are fitted the same way.
struct LabelLayout : wxClientData {
    LabelLayout(wxRect r, bool right, bool centre) : rect(r), right_aligned(right), centred(centre) {}
    wxRect rect;
    bool right_aligned;
    bool centred;
};

// A label never breaks its line: one wider than its rectangle grows away from
// its aligned side. Vertically centred ones sit on the rectangle's centre.
void FitLabel(wxWindow* label, const LabelLayout& layout)
{
    // The size the label's present text needs, not the one cached for the
    // text it had before.
    label->InvalidateBestSize();
    const wxSize best = label->GetBestSize();
    wxRect rect = layout.rect;
    if (best.x > rect.width) {
        if (layout.right_aligned) rect.x -= best.x - rect.width;
        rect.width = best.x;
        // Growing stops at the dialog's edges: the label then grows the
        // other way, over the room beside it.
        const int room = label->GetParent()->GetClientSize().x;
        rect.x = std::max(0, std::min(rect.x, room - rect.width));
    }
    if (layout.centred || best.y > rect.height) {
        rect.y += (rect.height - best.y) / 2;
        rect.height = best.y;
    }
    label->SetSize(rect);
}

// Runs `task` once, when the toolkit window `window` is first mapped.
void OnMapped(wxWindow* window, std::function<void()> task)
{
    auto* pending = new std::function<void()>(std::move(task));
    g_signal_connect_data(
        window->GetHandle(), "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
            auto* run = static_cast<std::function<void()>*>(data);
            if (*run) std::exchange(*run, nullptr)();
            return FALSE;
        }),
        pending, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
}

}  // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.HasWindow()) return;
    if (wxWindow* window = dx->m_pDlgWnd->GetDlgItem(id)) control.AttachControl(window);
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    wxWindow* window = dx->m_pDlgWnd->GetDlgItem(id);
    if (!window) return;
    if (dx->m_bSaveAndValidate) {
        value = CString(ToCp932(window->GetLabel()));
    } else {
        window->SetLabel(FromCp932(value));
        if (auto* layout = dynamic_cast<LabelLayout*>(window->GetClientObject())) FitLabel(window, *layout);
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    auto* box = dynamic_cast<wxCheckBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!box) return;
    if (dx->m_bSaveAndValidate) {
        value = box->GetValue() ? 1 : 0;
    } else {
        box->SetValue(value != 0);
    }
}

CDialog::CDialog(UINT template_id, CWnd* parent) : template_id_(template_id), parent_(parent)
{
}

CDialog::~CDialog() = default;

wxWindow* CDialog::GetDlgItem(int id) const
{
    return m_hWnd ? m_hWnd->FindWindow(id) : nullptr;
}

void CDialog::MapDialogRect(RECT* rect) const
{
    rect->left = MulDiv(rect->left, base_x_, 4);
    rect->right = MulDiv(rect->right, base_x_, 4);
    rect->top = MulDiv(rect->top, base_y_, 8);
    rect->bottom = MulDiv(rect->bottom, base_y_, 8);
}

bool CDialog::CreateFromTemplate(wxWindow* parent)
{
    const DialogResource* tpl = FindDialog(template_id_);
    if (!tpl) return false;
    long style = 0;
    if ((tpl->style & WS_CAPTION) == WS_CAPTION) style |= wxCAPTION;
    if (tpl->style & WS_SYSMENU) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if (tpl->style & WS_MINIMIZEBOX) style |= wxMINIMIZE_BOX;
    auto* dialog = new wxDialog(parent, wxID_ANY, FromCp932(tpl->caption), wxDefaultPosition, wxDefaultSize, style);
    dialog->SetFont(MatchedFont(tpl->font, tpl->point_size));
    // The base units of the font, as dialog templates are laid out with them:
    // the average width of the 52 letters, and the height of a line.
    const wxSize letters = dialog->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    base_x_ = (letters.x / 26 + 1) / 2;
    base_y_ = dialog->GetCharHeight();

    RECT frame{tpl->x, tpl->y, tpl->x + tpl->cx, tpl->y + tpl->cy};
    MapDialogRect(&frame);
    dialog->SetClientSize(frame.right - frame.left, frame.bottom - frame.top);
    origin_ = {frame.left, frame.top};

    for (const auto& item : tpl->items) {
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&r);
        const wxRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        const wxString text = FromCp932(item.text);
        switch (item.kind) {
        case ControlKind::Trackbar: {
            auto* slider =
                new wxSlider(dialog, item.id, 0, 0, 100, rect.GetPosition(), rect.GetSize(), wxSL_HORIZONTAL);
            GrowToMinimumHeight(slider, rect);
            break;
        }
        case ControlKind::Static: {
            const long align = (item.style & 0x3) == SS_RIGHT ? wxALIGN_RIGHT : wxALIGN_LEFT;
            auto* label = new wxStaticText(dialog, item.id, wxString(), rect.GetPosition(), rect.GetSize(),
                                           align | wxST_NO_AUTORESIZE);
            if (item.style & SS_NOPREFIX) {
                label->SetLabelText(text);
            } else {
                label->SetLabel(text);
            }
            auto* layout = new LabelLayout(rect, align == wxALIGN_RIGHT, (item.style & SS_CENTERIMAGE) != 0);
            label->SetClientObject(layout);
            FitLabel(label, *layout);
            break;
        }
        case ControlKind::CheckBox: {
            auto* box = new wxCheckBox(dialog, item.id, text, rect.GetPosition(), rect.GetSize());
            GrowToMinimumHeight(box, rect);
            break;
        }
        case ControlKind::PushButton: {
            auto* button = new wxButton(dialog, item.id, text, rect.GetPosition(), rect.GetSize());
            if (item.style & BS_DEFPUSHBUTTON) button->SetDefault();
            break;
        }
        case ControlKind::Icon:
            new wxStaticBitmap(dialog, item.id, IconBitmap(static_cast<UINT>(std::atoi(item.text)), 32),
                               rect.GetPosition());
            break;
        }
    }

    Attach(dialog);
    auto command = [this](wxCommandEvent& event) {
        const int id = event.GetId();
        if (id == IDOK) {
            OnOK();
        } else if (id == IDCANCEL) {
            OnCancel();
        } else {
            OnCmdMsg(static_cast<UINT>(id), nullptr);
        }
    };
    dialog->Bind(wxEVT_BUTTON, command);
    dialog->Bind(wxEVT_CHECKBOX, command);
    dialog->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent& event) {
        LRESULT result = 0;
        OnNotify(event.GetId(), NM_RELEASEDCAPTURE, &result);
        event.Skip();
    });
    dialog->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: OnOK(); break;
        case WXK_ESCAPE: OnCancel(); break;
        default: event.Skip();
        }
    });
    // The close box is a Cancel command, as the dialog system makes it.
    dialog->Bind(wxEVT_CLOSE_WINDOW, [this, dialog](wxCloseEvent& event) {
        if (!event.CanVeto()) {
            dialog->Destroy();
            return;
        }
        event.Veto();
        OnCancel();
    });
    return true;
}

INT_PTR CDialog::DoModal()
{
    // Above every window of the program, the panel included, and centred on
    // the main window.
    if (!CreateFromTemplate(ModalOwner())) return -1;
    modal_ = true;
    auto* dialog = static_cast<wxDialog*>(m_hWnd);
    CentreOnMainWindow(dialog);
    OnInitDialog();
    const int result = dialog->ShowModal();
    DestroyWindow();
    ReturnToMainWindow();
    modal_ = false;
    return result;
}

bool CDialog::Create(UINT template_id, CWnd* parent)
{
    template_id_ = template_id;
    if (parent) parent_ = parent;
    wxWindow* owner = parent_ ? parent_->GetHandle() : nullptr;
    if (!CreateFromTemplate(owner)) return false;
    OnInitDialog();
    const bool visible = (FindDialog(template_id_)->style & WS_VISIBLE) != 0;
    // A modeless dialog stands at its template position in the owner's
    // client area.
    auto* dialog = static_cast<wxDialog*>(m_hWnd);
    if (!owner) {
        if (visible) dialog->Show();
        return true;
    }
    const wxPoint origin(origin_.x, origin_.y);
    // Moves the dialog to its place, unless somebody else has moved it since.
    auto placed = std::make_shared<wxPoint>(wxDefaultPosition);
    auto follow = [dialog, owner, origin, placed] {
        if (*placed != wxDefaultPosition && dialog->GetPosition() != *placed) return;
        dialog->Move(owner->ClientToScreen(origin));
        *placed = dialog->GetPosition();
    };
    // The owner stays the active window: its keys are not the panel's
    // until the user clicks into it.
    auto appear = [dialog, follow, visible] {
        follow();
        if (visible) dialog->ShowWithoutActivating();
    };
    if (owner->IsShown()) {
        appear();
        return true;
    }
    // Once shown, the owner may move more than once before it is mapped (the
    // toolkit's own first position, then the window manager's placement);
    // the dialog follows those moves, unless somebody else has moved it. A
    // move of the mapped owner is the user's, and an owned window stays
    // where it is when its owner moves.
    auto shown = std::make_shared<bool>(false);
    auto placing = std::make_shared<bool>(true);
    owner->Bind(wxEVT_SHOW, [owner, appear, shown](wxShowEvent& event) {
        event.Skip();
        if (*shown || !event.IsShown()) return;
        *shown = true;
        owner->CallAfter(appear);
    });
    owner->Bind(wxEVT_MOVE, [owner, follow, shown, placing](wxMoveEvent& event) {
        event.Skip();
        if (*shown && *placing) owner->CallAfter(follow);
    });
    OnMapped(owner, [owner, follow, placing] {
        // Moves already queued are still the placement's.
        owner->CallAfter([follow, placing] {
            if (*placing) follow();
            *placing = false;
        });
    });
    return true;
}

bool CDialog::UpdateData(bool save)
{
    if (!m_hWnd) return false;
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return true;
}

void CDialog::EndDialog(int result)
{
    if (!m_hWnd) return;
    if (modal_) {
        static_cast<wxDialog*>(m_hWnd)->EndModal(result);
    } else {
        m_hWnd->Hide();
    }
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
