#pragma once
// A host shape for tests that need one without a document: visible, unselected, with pen 0, no
// paths and no rectangle, and nothing to do around a run. A test overrides what it looks at.

#include <vector>

#include "host/BaseShape.h"

namespace markui_test {

class CTestShape : public CBaseShape {
public:
    int GetShapeKind() const override { return 0; }
    bool IsVisible() const override { return true; }
    bool IsSelected() const override { return false; }
    int GetPenIndex() const override { return 0; }
    void GetOutLinePath(std::vector<tagPathData>&) override {}
    void GetOutRectPath(std::vector<tagPathData>&) override {}
    RectF GetRectangle() const override { return RectF{}; }
    void PrepareBeforeMark(tagMarkCtlData, int) override {}
    void CleanupAfterMark(int, int, tagMarkCtlData) override {}
    void UpdateToNewShape() override {}
    void ClearMarkBuff() override {}
};

}  // namespace markui_test
