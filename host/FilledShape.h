#pragma once
// A filled shape (kind 15): an outline with the fill lines it owns.

#include "host/BaseShape.h"

class CFilledShape : public CBaseShape {
public:
    int GetShapeKind() const override { return kKindFilled; }
    // Releases the fill shapes (called with 1 before the shape is deleted).
    virtual void FreeShapeList(int nFree) = 0;
};
