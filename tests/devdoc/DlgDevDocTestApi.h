#pragma once
// Test access to what the association dialog keeps to itself: its association table, device
// count and current device.

#include <vector>

#include "devdoc/DlgDevDoc.h"

class CDlgDevDocTestApi {
public:
    explicit CDlgDevDocTestApi(const CDlgDevDoc& dlg) : m_dlg(dlg) {}

    // One list of document IDs per device, parallel to GetDevices().
    const std::vector<std::vector<int>>& AssociationTable() const { return m_dlg.m_assocTable; }
    int DevCount() const { return m_dlg.m_nDevCount; }
    // The device the document list shows, -1 when there is none.
    int CurDev() const { return m_dlg.m_nCurDev; }

private:
    const CDlgDevDoc& m_dlg;
};
