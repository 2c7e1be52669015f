#pragma once
// Shared fixture of the window-layer tests: a resource module with the test templates, a
// scripted operator and a stall report that fails the test instead of hanging.

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/windows/App.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Input.h"
#include "platform/windows/Resources.h"

namespace markui::testing {

constexpr unsigned kSimpleDialog = 9001;  // OK, Cancel, an edit, a three-state box
constexpr unsigned kPanelDialog = 9002;   // a child panel

inline DialogTemplate SimpleDialogTemplate() {
    DialogTemplate t;
    t.id = kSimpleDialog;
    t.caption = L"Simple";
    t.cx = 200;
    t.cy = 100;
    t.controls = {
        {IDOK, ControlKind::PushButton, L"OK", {10, 70, 50, 14}, CtlStyle::DefaultButton},
        {IDCANCEL, ControlKind::PushButton, L"Cancel", {70, 70, 50, 14}},
        {1001, ControlKind::Edit, L"", {10, 10, 60, 12}, CtlStyle::Number},
        {1002, ControlKind::CheckBox, L"Three", {10, 30, 60, 10}, CtlStyle::ThreeState},
        {1003, ControlKind::Label, L"Label", {80, 10, 60, 10}, CtlStyle::Sunken},
    };
    return t;
}

// One control of every kind a template makes (ids 1 to 11), for the tests of the dialog
// builder and of the snapshot's form.
inline std::vector<ControlTemplate> EveryTemplateKind() {
    return {
        {1, ControlKind::PushButton, L"Go", {0, 0, 40, 14}, CtlStyle::DefaultButton},
        {2, ControlKind::CheckBox, L"Box", {0, 20, 40, 10}, CtlStyle::ThreeState},
        {3, ControlKind::RadioButton, L"Radio", {0, 30, 40, 10}, CtlStyle::Group},
        {4, ControlKind::GroupBox, L"Group", {0, 40, 40, 10}},
        {5, ControlKind::Edit, L"", {0, 50, 40, 12}, CtlStyle::ReadOnly | CtlStyle::NoTabStop},
        {6, ControlKind::Spin, L"", {40, 50, 10, 12}, CtlStyle::AutoBuddy},
        {7, ControlKind::Label, L"Text", {0, 70, 40, 10}, CtlStyle::Sunken},
        {8, ControlKind::ComboBox, L"", {0, 80, 40, 60}, CtlStyle::Sorted, "", {L"b", L"A"}},
        {9, ControlKind::ListView, L"", {0, 100, 40, 40}, CtlStyle::SingleSelection},
        {10, ControlKind::Progress, L"", {0, 150, 40, 10}},
        {11, ControlKind::Custom, L"", {0, 160, 40, 10}, CtlStyle::None, "CPreviewWnd"},
    };
}

class WindowTest : public ::testing::Test {
protected:
    WindowTest() : m_module(L"window tests"), m_stall(platform::GTestFailure()) {
        m_module.AddDialog(SimpleDialogTemplate());
        DialogTemplate panel;
        panel.id = kPanelDialog;
        panel.caption = L"Panel";
        panel.cx = 100;
        panel.cy = 50;
        panel.style = DlgStyle::Child | DlgStyle::Visible;
        panel.controls = {{2001, ControlKind::Edit, L"", {4, 4, 40, 12}}};
        m_module.AddDialog(panel);
        AttachModule(&m_module);
    }
    ~WindowTest() override {
        PumpMessages();
        DetachModule(&m_module);
    }

    ResourceModule m_module;
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    ScopedStallReport m_stall;
};

}  // namespace markui::testing
