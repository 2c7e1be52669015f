#pragma once
// The device-document list of one run: per device the documents it marks with the shapes to
// mark. Filled by the frame's collectors or by the multi-file engine; shapes belong to the
// documents (or the plan items) and only their pointers travel.

#include <string>
#include <vector>

#include "host/PenPar.h"
#include "platform/text/CString.h"

class CBaseShape;

// One document of a device: its full path (its identity), the shapes to mark and the pen list
// those shapes refer to by index. The same record is the "associated document" item of
// tagDevPar, where only the path is set.
struct tagDocItem {
    std::wstring m_strPath;
    std::vector<CBaseShape*> m_shapes;
    std::vector<tagPenPar> m_pens;
};

struct tagDevDocs {
    CString m_strDevID;
    std::vector<tagDocItem> m_docs;
};
