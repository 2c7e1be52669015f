// A text shape (kind 13): a line of text made of variable-text elements, drawn in the sim's
// stroke font. Serial numbers (element type 1) advance by the parts marked in
// CleanupAfterMark; mark counters (type 11) take the device's count after the run.
#pragma once

#include <cstdint>

#include "sim/documents/SimShape.h"

namespace sim {

struct tagTextElement {
    static constexpr int kFixed = 0;
    static constexpr int kSerial = 1;
    static constexpr int kMarkCounter = 11;

    int m_nType = kFixed;
    std::wstring m_strText;  // fixed text
    int64_t m_nCurrent = 0;  // serial number or mark counter
    int64_t m_nStart = 0;
    int64_t m_nEnd = 9999;
    int64_t m_nStep = 1;
    int m_nDigits = 0;  // zero-padded to this width
};

class CSimTextShape : public CSimShape {
public:
    CSimTextShape(const tagPathPoint& origin, double height, std::vector<tagTextElement> elements)
        : m_origin(origin), m_dHeight(height), m_elements(std::move(elements)) {}
    static std::unique_ptr<CSimTextShape> FromJson(const Json& json, std::string& error);

    int GetShapeKind() const override { return kKindText; }
    bool HasVarTextType(int nType) const override;
    void PrepareBeforeMark(tagMarkCtlData ctlData, int nCount) override;
    void CleanupAfterMark(int nCountBefore, int nCountAfter, tagMarkCtlData ctlData) override;
    void ClearMarkBuff() override;
    // A text with a serial number or a mark counter: no name, and the prepared text (the text
    // as it reads now when not prepared).
    bool GetVariableText(CString& strName, CString& strText) const override;

    // The text as it reads now.
    std::wstring GetText() const;
    // The text taken by the last PrepareBeforeMark; empty after ClearMarkBuff.
    std::wstring GetMarkBuffer() const;

protected:
    std::vector<Points> OutlineLocked() const override;
    void MoveLocked(double dx, double dy) override;
    void GeometryToJsonLocked(Json& json) const override;
    RectF RectangleLocked() const override;

private:
    std::wstring TextLocked() const;

    tagPathPoint m_origin;
    double m_dHeight = 1;
    std::vector<tagTextElement> m_elements;
    std::wstring m_strMarkBuffer;
};

}  // namespace sim
