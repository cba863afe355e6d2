// Dialogs created from templates in dialog units, modal or modeless, with
// data exchange between controls and members.
#pragma once

#include "platform/cstring.h"
#include "platform/wnd.h"

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}
    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;  // true: controls into members
};

// Attaches `control` to the dialog's control `id` (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// A check box as 0 (clear) or 1 (set).
void DDX_Check(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
public:
    // Its own Create stands beside the window's general one.
    using CWnd::Create;
    explicit CDialog(UINT template_id, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog until EndDialog; returns the value passed to it.
    INT_PTR DoModal();
    // Creates the dialog's window, modeless.
    bool Create(UINT template_id, CWnd* parent = nullptr);
    bool UpdateData(bool save = true);
    void EndDialog(int result);

    // The control of that id, or none.
    wxWindow* GetDlgItem(int id) const;
    // Dialog units to pixels, with the dialog font's base units.
    void MapDialogRect(RECT* rect) const;

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    // Runs a writing data exchange; true leaves the focus to the platform.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // A notification from control `id`; the handler sets *result.
    virtual bool OnNotify(int, int, LRESULT*) { return false; }

private:
    bool CreateFromTemplate(wxWindow* parent);

    UINT template_id_;
    CWnd* parent_;
    bool modal_ = false;
    int base_x_ = 0;
    int base_y_ = 0;
    // The template's position in pixels, relative to the owner's client area.
    struct Origin {
        int x = 0, y = 0;
    };
    Origin origin_;
};
