#pragma once
// CDlgDevDoc: the modal device-document association dialog. The operator assigns open
// documents to controller cards, picks each card's parameter set, alias and main-card role,
// and saves or opens association schemes (".mfa", devdoc/DevDocScheme.h).
//
// The dialog edits a working copy: the service's devices, the host's open documents and one
// list of document IDs per device. It is filled when the dialog initialises (from the
// service's current association and the owner's option flags) or by LoadScheme, and reaches
// the service only through the commit of OK (or the association test); Close and Esc discard
// it, except for alias edits, which the service takes at once. LoadScheme also works on an
// object whose window does not exist: the marking control bar restores schemes that way.

#include <vector>

#include "host/DevPar.h"
#include "host/MarkCtlData.h"
#include "platform/windows/Button.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/Static.h"

class CBaseDoc;
class CBaseFrame;
class CBaseMarkMgr;
struct tagSysPar;

// The dialog's option flags, one per check box (1 checked, 0 not).
struct tagDevDocOptions {
    int m_nRedLightTest = 0;  // red-light test (hidden box)
    int m_nReconnMark = 0;    // reconnect and continue marking (hidden box)
    int m_nAutoAss = 0;       // associate the first open document with the first device
    int m_nAutoAssAsNo = 0;   // associate document i with device i
    int m_nMainDev = 0;       // main card enabled: OK requires exactly one main card

    // The flags as the host's system parameters keep them, and back.
    static tagDevDocOptions FromSysPar(const tagSysPar& sysPar);
    void ToSysPar(tagSysPar& sysPar) const;
};

class CDlgDevDoc : public CDialogEx {
public:
    static constexpr UINT IDD = 3200;

    explicit CDlgDevDoc(CWnd* pParent = nullptr);
    ~CDlgDevDoc() override;

    // Fills the working copy from the scheme file at strPath (a full path): opens the scheme's
    // documents (closing every open one first when the scheme lists any device) and gives the
    // devices it names their documents, parameter set, alias and main-card flag. Commits
    // nothing. Returns 1; 0 after saying why when the file cannot be a scheme
    // (SchemeFileProblem), which changes nothing.
    int LoadScheme(const CString& strPath);
    // Writes the working copy to the scheme path, after offering to save every modified open
    // document. Returns 1 when written; 0 when the operator cancelled a save question or the
    // scheme could not be written (both shown as "IDS_MFA_SAVETIPS").
    int SaveScheme();
    // Hands the device records as they stand to the service (SetDevDocs) and tells the main
    // frame's window (kMsgAssociationChanged) that the association changed.
    void Apply();
    // Association by order ("AUTOASSASNO"): device i loses its documents and takes document i
    // when there is one; devices beyond the documents are left with none.
    static void AssociateByOrder(CBaseMarkMgr& markMgr, const std::vector<tagDevPar>& devices,
                                 const std::vector<CBaseDoc*>& docs);

    // Lookups over the working copy's open documents. GetDocNameByID and GetDocTitleByID give
    // the full path and the title of the document with that ID ("" when none has it);
    // GetDocIdByName gives the ID of the first document whose full path equals strPath
    // ignoring case, or -1.
    CString GetDocNameByID(int nDocID) const;
    CString GetDocTitleByID(int nDocID) const;
    int GetDocIdByName(const CString& strPath) const;

    // The working copy's devices, for owners that commit a loaded scheme themselves.
    const std::vector<tagDevPar>& GetDevices() const { return m_devices; }
    // The scheme saved or loaded last ("" before any).
    const CString& GetSchemePath() const { return m_strSchemePath; }

    // The option flags of the check boxes: the owner sets them before DoModal and reads them
    // back after OK.
    void SetOptions(const tagDevDocOptions& options) { m_options = options; }
    const tagDevDocOptions& GetOptions() const { return m_options; }
    // The control data the association test fills.
    const tagMarkCtlData& GetMarkCtlData() const { return m_markCtlData; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnClickListDev(NMHDR* pNMHDR, LRESULT* pResult);
    void OnClickListDoc(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnHdnEndtrackList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBnClickedBtnClear();
    void OnBnClickedButtonSave();
    void OnBnClickedButtonOpen();
    void OnBnClickedOk();
    void OnBnClickedBtnIdentify();
    DECLARE_MESSAGE_MAP()

private:
    // The frame and its device service; false (working copy emptied) without a frame.
    bool TakeHost();
    // The pre-fill of the working copy when the dialog initialises.
    void InitAssociation();
    void ReadDevicesAndDocs();
    void RebuildAssocTableFromDevices();
    // Device records from the association lists and the device list's columns, then Apply.
    void CommitAssociation();
    bool AskToSaveModifiedDocs();
    void ShowMessage(const wchar_t* key);

    void InitDevList();
    void InitDocList();
    void InitUI();
    void CreateDevColumns();
    void CreateDocColumns();
    void UpdateAssotionString(int nRow);
    void SetCurDev(int nDev);
    void UpdateDocLabel();
    void UpdateDocImages();
    bool IsAssociated(int nDev, int nDocID) const;
    // The device list's text for row nRow and column nColumn, or, while the row does not
    // exist (no window), the record's own value of that column.
    CString DevColumnText(int nRow, int nColumn) const;

    friend class CDlgDevDocTestApi;

    tagDevDocOptions m_options;
    tagMarkCtlData m_markCtlData;
    CBaseFrame* m_pFrame = nullptr;
    CBaseMarkMgr* m_pMarkMgr = nullptr;
    std::vector<tagDevPar> m_devices;
    std::vector<CBaseDoc*> m_docs;
    std::vector<std::vector<int>> m_assocTable;
    int m_nDevCount = 0;
    int m_nCurDev = -1;
    CString m_strSchemePath;
    // Devices whose alias the last LoadScheme set: the device list shows that alias rather
    // than the service's, so that OK commits what the scheme holds.
    std::vector<CString> m_schemeAliasDevIDs;

    CGridListCtrlEx m_listDev;
    CGridListCtrlEx m_listDoc;
    CStatic m_stcDocLabel;
    CButton m_btnOpen;
    CButton m_btnSave;
    CImageList m_imageList;
    bool m_bDevColumnsBuilt = false;
    bool m_bDocListBuilt = false;
};
