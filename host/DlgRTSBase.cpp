/*
 * Answers each poll with true unless a derived dialog overrides UpdateStatus.
 */
#include "host/DlgRTSBase.h"

CDlgRTSBase::CDlgRTSBase(UINT nIDTemplate, CWnd* pParent) : CDialogEx(nIDTemplate, pParent) {}

CDlgRTSBase::~CDlgRTSBase() = default;

bool CDlgRTSBase::UpdateStatus() {
    return true;
}
