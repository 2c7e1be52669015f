#pragma once
// What the offline dialog's tests read of its private state: the download it handed to the
// device service.

#include <vector>

#include "offline/DlgOffline.h"

class CDlgOfflineTestApi {
public:
    explicit CDlgOfflineTestApi(CDlgOffline& dlg) : m_dlg(dlg) {}

    const std::vector<tagDevDocs>& DownloadList() const { return m_dlg.m_downloadList; }
    const tagMarkCtlData& CtlData() const { return m_dlg.m_ctlData; }

private:
    CDlgOffline& m_dlg;
};
