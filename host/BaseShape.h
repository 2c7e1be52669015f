#pragma once
// A shape of a host document. Shapes belong to their document (or to a multi-file plan item,
// which deletes them); the library holds pointers only for the length of a command.

#include <vector>

#include "host/MarkCtlData.h"
#include "host/PathData.h"
#include "host/RectF.h"
#include "platform/text/CString.h"

class CBaseShape {
public:
    // Shape kinds the library tells apart.
    static constexpr int kKindText = 13;
    static constexpr int kKindFilled = 15;
    static constexpr int kKindDocParam = 21;

    virtual ~CBaseShape() = default;

    virtual int GetShapeKind() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsSelected() const = 0;
    // Index of the shape's pen in its document's pen list.
    virtual int GetPenIndex() const = 0;
    // Appends the shape's outline polylines to paths.
    virtual void GetOutLinePath(std::vector<tagPathData>& paths) = 0;
    // Appends the closed polyline of the shape's bounding rectangle to paths.
    virtual void GetOutRectPath(std::vector<tagPathData>& paths) = 0;
    // Bounding rectangle in document units (Y up).
    virtual RectF GetRectangle() const = 0;
    // Before a run: variable content takes the value it will be marked with. nCount is the
    // device's mark count before the run.
    virtual void PrepareBeforeMark(tagMarkCtlData ctlData, int nCount) = 0;
    // After a run: serial numbers advance by the marks made (nCountAfter - nCountBefore).
    virtual void CleanupAfterMark(int nCountBefore, int nCountAfter, tagMarkCtlData ctlData) = 0;
    // Recomputes variable content from its sources now.
    virtual void UpdateToNewShape() = 0;
    // Drops the marking data cached by PrepareBeforeMark.
    virtual void ClearMarkBuff() = 0;
    // True when the shape (a text) holds a variable-text element of this type.
    virtual bool HasVarTextType(int nType) const {
        (void)nType;
        return false;
    }
    // A text with variable content (a serial number, a date): its name (may be empty) and the
    // text it carries for the run at hand, as PrepareBeforeMark took it (as it reads now when
    // not prepared). False for any other shape.
    virtual bool GetVariableText(CString& strName, CString& strText) const {
        (void)strName;
        (void)strText;
        return false;
    }
    // The list the shape belongs to (multi-file preview); the shape does not own it.
    virtual void SetOwnerList(std::vector<CBaseShape*>* pList) { m_pOwnerList = pList; }
    std::vector<CBaseShape*>* GetOwnerList() const { return m_pOwnerList; }

private:
    std::vector<CBaseShape*>* m_pOwnerList = nullptr;
};
