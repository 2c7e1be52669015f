/*
 * Holds a dialog by reference and forwards each call to its plan, run or preview, so a result
 * shows the state at the moment of the call.
 */
#pragma once
// What the tests of CDlgFilesMark read of its private state.

#include <vector>

#include "filesmark/DlgFilesMark.h"

class CDlgFilesMarkTestApi {
public:
    explicit CDlgFilesMarkTestApi(CDlgFilesMark& dialog) : m_dialog(dialog) {}

    // The reference points into the dialog's own list, so copy it before an action that may change
    // it.
    const std::vector<tagFileItem>& Items() const { return m_dialog.m_plan.m_items; }
    const CString& PlanPath() const { return m_dialog.m_plan.m_strPath; }
    bool IsModified() const { return m_dialog.m_plan.m_bModified; }
    bool IsRunning() const { return m_dialog.m_run.IsRunning(); }
    double Zoom() const { return m_dialog.m_preview.Zoom(); }
    CPoint Pan() const { return m_dialog.m_preview.Pan(); }
    size_t PreviewShapeCount() const { return m_dialog.m_preview.PickedCount(); }
    const RectF& SelectRect() const { return m_dialog.m_selectRect; }
    const CCustWnd& Preview() const { return m_dialog.m_wndPreview; }

private:
    CDlgFilesMark& m_dialog;
};
