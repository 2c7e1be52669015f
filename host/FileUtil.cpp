/*
 * Forwards document reads and writes to one installed implementation, and separately joins shape
 * rectangles in Y-up coordinates.
 */
#include "host/FileUtil.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/BaseShape.h"

namespace {

// Only the pointer is atomic: the object must outlive any call already using it.
std::atomic<CFileUtil*> g_impl{nullptr};

constexpr double kEmpty = 1.1920929e-7;

// One near-zero side is enough to count as empty; fabs keeps negative sizes from doing so.
bool IsEmpty(const RectF& r) {
    return std::fabs(r.Width) <= kEmpty || std::fabs(r.Height) <= kEmpty;
}

}  // namespace

void CFileUtil::SetImpl(CFileUtil* pImpl) {
    g_impl.store(pImpl, std::memory_order_release);
}

bool CFileUtil::LoadOrz(const CString& strPath, std::vector<CBaseShape*>& shapes) {
    CFileUtil* pImpl = g_impl.load(std::memory_order_acquire);
    return pImpl != nullptr && pImpl->OnLoadOrz(strPath, shapes);
}

bool CFileUtil::SaveOrz(const CString& strPath, CDocParam* pDocParam,
                        const std::vector<CBaseShape*>& shapes) {
    CFileUtil* pImpl = g_impl.load(std::memory_order_acquire);
    return pImpl != nullptr && pImpl->OnSaveOrz(strPath, pDocParam, shapes);
}

RectF CFileUtil::CalcShapesRectf(const std::vector<CBaseShape*>& shapes) {
    bool bHave = false;
    double left = 0, right = 0, top = 0, bottom = 0;
    for (CBaseShape* pShape : shapes) {
        if (pShape == nullptr || pShape->GetShapeKind() == CBaseShape::kKindDocParam) {
            continue;
        }
        const RectF r = pShape->GetRectangle();
        if (IsEmpty(r)) {
            continue;
        }
        const double l = std::min(r.X, r.X + r.Width), rr = std::max(r.X, r.X + r.Width);
        // Y is the top edge and Height runs downward: Y 50, Height 30 gives t 50, b 20. Min and
        // max also order negative sizes.
        const double t = std::max(r.Y, r.Y - r.Height), b = std::min(r.Y, r.Y - r.Height);
        // The first rectangle seeds the bounds; otherwise the initial zeros would pull the origin
        // into the union.
        if (!bHave) {
            left = l, right = rr, top = t, bottom = b;
            bHave = true;
        } else {
            left = std::min(left, l), right = std::max(right, rr);
            top = std::max(top, t), bottom = std::min(bottom, b);
        }
    }
    if (!bHave) {
        return {};
    }
    // Joining {10, 50, 20, 30} with {0, 60, 5, 10} gives {0, 60, 30, 40}.
    return RectF{left, top, right - left, top - bottom};
}
