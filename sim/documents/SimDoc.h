// A document of the simulated host: a drawing read from and saved to a document file
// (docs/document-format.md), with its pen table, default pen, selection and flags.
//
// Documents are user-interface-thread objects, but the library's worker threads (the
// automatic red light, the multi-file engine) read the selection and the shapes while the
// user-interface thread edits them: the shape list and the flags are guarded by the
// document's lock and every shape has a lock of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/BaseDoc.h"
#include "host/BaseShape.h"

namespace sim {

class CSimDoc : public CBaseDoc {
public:
    // A new, empty document that will be saved to strPath; pens as given.
    CSimDoc(const CString& strPath, int nDocID, std::vector<tagPenPar> pens, int nDefaultPen);
    ~CSimDoc() override;
    CSimDoc(const CSimDoc&) = delete;
    CSimDoc& operator=(const CSimDoc&) = delete;

    // Reads a document file. A file without a document-parameter record gets the given pens
    // and default pen. Null, with the reason in `error`, when the file cannot be read or is
    // damaged.
    static std::unique_ptr<CSimDoc> Open(const CString& strPath, int nDocID,
                                         const std::vector<tagPenPar>& fallbackPens,
                                         int nFallbackDefaultPen, std::wstring& error);

    CString GetTitle() const override;
    CString GetPathName() const override;
    int GetDocID() const override { return m_nDocID; }
    bool IsModified() const override;
    void SetModifiedFlag(bool bModified) override;
    void SetVarTextChanged(bool bChanged) override;
    void SetPenChanged(bool bChanged) override;
    bool DoFileSave() override;
    void CloseDocument() override;
    std::vector<CBaseShape*>& GetShapeList() override { return m_shapes; }
    void GetSelShapeArray(std::vector<CBaseShape*>& shapes) override;
    bool GetShapesRect(RectF& rect, bool bSelectedOnly) override;
    void MoveSelShapes(double dx, double dy, bool bRedraw) override;
    void SetSelShapePen(int nPen) override;
    bool HasVariableContent() const override;
    CBaseShape* GetCurObject() override;
    std::vector<tagPenPar>& GetPenList() override { return m_pens; }
    int GetDefaultPen() const override;
    void SetDefaultPen(int nPen) override;
    CBaseView* GetBaseView() override { return m_pView; }

    // ---- The sim's own operations (the frame, the station, tests and the console) ----
    bool IsVarTextChanged() const;
    bool IsPenChanged() const;
    // Takes ownership of a shape and appends it.
    void AddShape(std::unique_ptr<CBaseShape> shape);
    // Selects (or deselects) the shape at nIndex of the shape list; the last selected shape
    // becomes the current object. False for an index out of range.
    bool SelectShape(int nIndex, bool bSelect);
    void SelectAll(bool bSelect);
    // Saves under another path, which becomes the document's path.
    bool SaveAs(const CString& strPath);
    void SetView(CBaseView* pView) { m_pView = pView; }
    // Repaints the document's view (MoveSelShapes with bRedraw).
    void SetRedrawHandler(std::function<void()> onRedraw) { m_onRedraw = std::move(onRedraw); }
    // Counts the document's edits: every change of its shapes, selection, flags, default pen or
    // path through the document bumps it, so a reader that keeps the last revision it saw
    // knows whether to look again. Edits made through the lists GetShapeList and GetPenList
    // hand out are not counted. Any thread.
    uint64_t Revision() const { return m_revision.load(std::memory_order_acquire); }
    // Called after each counted edit, on the thread that made it, with the document's lock
    // held: it must only take note (and must not call back into the document). Set it on the
    // UI thread; nullptr for none.
    void SetChangeListener(std::function<void()> onChange);
    // Called by CloseDocument; the frame closes and deletes the document.
    void SetCloseHandler(std::function<void(CSimDoc*)> onClose) { m_onClose = std::move(onClose); }

private:
    bool SaveTo(const CString& strPath);
    // Counts one edit and tells the listener; the document's lock is held.
    void EditedLocked();

    mutable std::mutex m_mutex;
    CString m_strPath;
    const int m_nDocID;
    bool m_bModified = false;
    bool m_bVarTextChanged = false;
    bool m_bPenChanged = false;
    std::vector<CBaseShape*> m_shapes;
    CBaseShape* m_pCurObject = nullptr;
    std::vector<tagPenPar> m_pens;
    int m_nDefaultPen = 0;
    CBaseView* m_pView = nullptr;
    std::function<void(CSimDoc*)> m_onClose;
    std::function<void()> m_onRedraw;
    std::function<void()> m_onChange;  // guarded by m_mutex
    std::atomic<uint64_t> m_revision{0};
};

}  // namespace sim
