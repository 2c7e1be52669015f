#pragma once
// Test access to the pen editor's private state: its pen buttons.

#include "pens/DlgMarkMgrChild.h"

class CDlgMarkMgrChildTestApi {
public:
    explicit CDlgMarkMgrChildTestApi(CDlgMarkMgrChild& editor) : m_editor(editor) {}

    // Pen button nIndex, 0 to 7.
    const CKelColorButton& PenButton(int nIndex) const {
        return m_editor.m_penButtons.at(static_cast<size_t>(nIndex));
    }

private:
    CDlgMarkMgrChild& m_editor;
};
