#pragma once
// An open host document: its identity, shapes, pens, selection and file. Documents belong to
// the host; the library holds pointers only for the length of a command.

#include <vector>

#include "host/PenPar.h"
#include "host/RectF.h"
#include "platform/text/CString.h"

class CBaseShape;
class CBaseView;

class CBaseDoc {
public:
    virtual ~CBaseDoc() = default;

    virtual CString GetTitle() const = 0;
    // Full path name: the document's identity in associations and plans.
    virtual CString GetPathName() const = 0;
    // The document's index field: unique among open documents, passed to the collectors.
    virtual int GetDocID() const = 0;

    virtual bool IsModified() const = 0;
    virtual void SetModifiedFlag(bool bModified) = 0;
    // Flags the host redraws or saves by: variable text advanced, pens changed.
    virtual void SetVarTextChanged(bool bChanged) = 0;
    virtual void SetPenChanged(bool bChanged) = 0;
    // Saves the document to its file; false when it could not be written.
    virtual bool DoFileSave() = 0;
    // Closes the document (the pointer is invalid afterwards).
    virtual void CloseDocument() = 0;

    // The document's shapes in drawing order (the list stays owned by the document).
    virtual std::vector<CBaseShape*>& GetShapeList() = 0;
    // Appends the selected shapes, in drawing order.
    virtual void GetSelShapeArray(std::vector<CBaseShape*>& shapes) = 0;
    // Bounding rectangle of the selected (bSelectedOnly) or all shapes; false when empty.
    virtual bool GetShapesRect(RectF& rect, bool bSelectedOnly) = 0;
    // Moves the selected shapes by (dx, dy) document units (Y up); bRedraw repaints.
    virtual void MoveSelShapes(double dx, double dy, bool bRedraw) = 0;
    // Gives the selected shapes the pen nPen.
    virtual void SetSelShapePen(int nPen) = 0;
    // True when a shape holds variable content (text with variable elements).
    virtual bool HasVariableContent() const = 0;
    // The current object (passed to CBaseFrame::RefreshObject); null when none.
    virtual CBaseShape* GetCurObject() = 0;

    // The document's pen table and default pen number.
    virtual std::vector<tagPenPar>& GetPenList() = 0;
    virtual int GetDefaultPen() const = 0;
    virtual void SetDefaultPen(int nPen) = 0;

    // The view that shows the document, or null.
    virtual CBaseView* GetBaseView() = 0;
};
