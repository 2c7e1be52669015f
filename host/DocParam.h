/*
 * Lets a pen list and its default pen number travel in a list of CBaseShape pointers. The shape
 * interface is answered with neutral values, so code walking such a list must test GetShapeKind to
 * find the record and reach its pens.
 */
#pragma once
// The document-parameter record (kind 21) that leads a document file's shape list: the
// document's default pen and its pen list. It is not drawn or marked.

#include <cstdint>
#include <utility>
#include <vector>

#include "host/BaseShape.h"
#include "host/PenPar.h"

class CDocParam : public CBaseShape {
public:
    CDocParam() = default;
    // The list is taken by value and then moved, so a caller passing a temporary avoids a copy.
    CDocParam(uint8_t byDefaultPen, std::vector<tagPenPar> pens)
        : m_byDefaultPen(byDefaultPen), m_pens(std::move(pens)) {}

    uint8_t GetDefaultPen() const { return m_byDefaultPen; }
    void SetDefaultPen(uint8_t byPen) { m_byDefaultPen = byPen; }
    // Edits through this reference change the record itself; SetPenList invalidates references to
    // single pens.
    std::vector<tagPenPar>& GetPenList() { return m_pens; }
    const std::vector<tagPenPar>& GetPenList() const { return m_pens; }
    void SetPenList(std::vector<tagPenPar> pens) { m_pens = std::move(pens); }

    int GetShapeKind() const override { return kKindDocParam; }
    bool IsVisible() const override { return false; }
    bool IsSelected() const override { return false; }
    // A fixed 0, unrelated to m_byDefaultPen.
    int GetPenIndex() const override { return 0; }
    void GetOutLinePath(std::vector<tagPathData>&) override {}
    void GetOutRectPath(std::vector<tagPathData>&) override {}
    RectF GetRectangle() const override { return {}; }
    void PrepareBeforeMark(tagMarkCtlData, int) override {}
    void CleanupAfterMark(int, int, tagMarkCtlData) override {}
    void UpdateToNewShape() override {}
    void ClearMarkBuff() override {}

private:
    uint8_t m_byDefaultPen = 0;
    std::vector<tagPenPar> m_pens;
};
