#pragma once
// CDlgParaName: the small modal dialog in which the user types a pen's name. Set the name
// before DoModal; after IDOK GetName is the name typed (an empty name is accepted).

#include "platform/text/CString.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Edit.h"

// A font as the name field receives it with WM_SETFONT: face name and size in tenths of a point.
struct CPointFont {
    CString m_strFace;
    int m_nPointSize = 0;
    void CreatePointFont(int nPointSize, const wchar_t* face) {
        m_nPointSize = nPointSize;
        m_strFace = face;
    }
    void* GetSafeHandle() { return m_nPointSize > 0 ? this : nullptr; }
};

class CDlgParaName : public CDialogEx {
public:
    static constexpr int kNamePointSize = 300;

    explicit CDlgParaName(CWnd* pParent = nullptr);
    ~CDlgParaName() override;

    // The name the dialog opens on ("Default" at construction) and, after IDOK, the one typed.
    void SetName(const CString& strName) { m_strName = strName; }
    const CString& GetName() const { return m_strName; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()

private:
    CPointFont m_font;
    CEdit m_editName;
    CString m_strName = L"Default";
};
