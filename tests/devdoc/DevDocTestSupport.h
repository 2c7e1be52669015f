#pragma once
// Shared fixture of the association tests: a simulated station started per test, a scripted
// operator that knows the station's language texts, a stall report, and helpers that set and
// read the service's association and read the open dialog as the operator sees it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devdoc/DlgDevDoc.h"
#include "host/BaseDoc.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/Input.h"
#include "platform/windows/ListCtrl.h"
#include "sim/device/SimMarkMgr.h"
#include "tests/devdoc/DlgDevDocTestApi.h"
#include "tests/support/SimTestStation.h"

namespace devdoc_testing {

constexpr int kListDev = 12004;
constexpr int kListDoc = 12005;
constexpr int kDocLabel = 12015;
constexpr int kBtnClear = 12001;
constexpr int kBtnSave = 12021;
constexpr int kBtnOpen = 12022;
constexpr int kChkMainDev = 30026;
constexpr int kColAlias = 2;
constexpr int kColMainDev = 5;
constexpr int kColParam = 6;
constexpr int kColAssocDocs = 7;

inline markui::WindowRef Dialog() {
    return markui::WindowRef::Class("CDlgDevDoc");
}

// What the open dialog shows.
struct DialogView {
    std::wstring caption;
    std::vector<std::vector<std::wstring>> devRows;  // every cell of every row
    std::vector<int> selectedDevRows;
    std::vector<std::wstring> docIds;  // column 0 of the document list
    std::vector<int> docImages;
    std::wstring label;
};

inline CListCtrl* ListOf(CDlgDevDoc& dlg, int id) {
    return dynamic_cast<CListCtrl*>(dlg.GetDlgItem(id));
}

inline DialogView ReadDialog(CDlgDevDoc& dlg) {
    DialogView view;
    CString text;
    dlg.GetWindowText(text);
    view.caption = text.StdString();
    if (CListCtrl* dev = ListOf(dlg, kListDev)) {
        for (int row = 0; row < dev->GetItemCount(); ++row) {
            std::vector<std::wstring> cells;
            for (int col = 0; col < dev->GetColumnCount(); ++col) {
                cells.push_back(dev->GetItemText(row, col).StdString());
            }
            view.devRows.push_back(cells);
            if (dev->GetItemState(row, LVIS_SELECTED)) {
                view.selectedDevRows.push_back(row);
            }
        }
    }
    if (CListCtrl* doc = ListOf(dlg, kListDoc)) {
        for (int row = 0; row < doc->GetItemCount(); ++row) {
            view.docIds.push_back(doc->GetItemText(row, 0).StdString());
            LVITEM item;
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            doc->GetItem(&item);
            view.docImages.push_back(item.iImage);
        }
    }
    if (CWnd* label = dlg.GetDlgItem(kDocLabel)) {
        label->GetWindowText(text);
        view.label = text.StdString();
    }
    return view;
}

class DevDocTest : public ::testing::Test {
protected:
    void Start(sim::SimStationConfig config = sim::CSimTestStation::FastConfig()) {
        m_station = std::make_unique<sim::CSimTestStation>(std::move(config));
        ASSERT_TRUE(m_station->Started());
        m_operator.SetKeyLookup([this](const std::wstring& key) {
            return (*m_station)->GetLang().GetString(key).StdString();
        });
        MSG none;
        PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue
    }

    static sim::SimStationConfig Config(std::vector<SimCardConfig> cards,
                                        std::vector<CString> docs) {
        sim::SimStationConfig config = sim::CSimTestStation::FastConfig();
        config.m_cards = std::move(cards);
        config.m_docs = std::move(docs);
        return config;
    }
    static SimCardConfig Card(const wchar_t* id, const wchar_t* alias = L"",
                              const wchar_t* parName = L"Default", int mainDev = 0) {
        SimCardConfig card;
        card.m_strDevID = id;
        card.m_strAlias = alias;
        card.m_strParName = parName;
        card.m_nMainDev = mainDev;
        return card;
    }

    CSimMarkMgr& Mgr() { return (*m_station)->GetMarkMgr(); }
    sim::CSimFrame& Frame() { return (*m_station)->GetFrame(); }
    CString Folder() const { return m_station->Folder(); }
    CString DocPath(const wchar_t* name) const {
        return PathAppend(Folder(), CString(L"docs\\") + name);
    }
    CString SchemePath(const wchar_t* name) const {
        return PathAppend(Folder(), CString(L"schemes\\") + name);
    }

    // The device keeps exactly these documents (file names below docs\) in the service.
    void Associate(const wchar_t* devID, const std::vector<const wchar_t*>& docs) {
        Mgr().DeAllDocFromDev(devID);
        for (const wchar_t* doc : docs) {
            Mgr().AssocDocToDev(DocPath(doc), devID);
        }
    }
    // The file names of the documents the service associates with the device, in order.
    std::vector<std::wstring> ServiceDocs(const wchar_t* devID) {
        for (const tagDevPar& device : Mgr().GetAllDevices(0, 1)) {
            if (device.m_strDevID.CompareNoCase(devID) == 0) {
                std::vector<std::wstring> names;
                for (const tagDocItem& item : device.m_docs) {
                    names.push_back(PathFileName(CString(item.m_strPath)).StdString());
                }
                return names;
            }
        }
        ADD_FAILURE() << "no device " << platform::Utf8(devID);
        return {};
    }
    tagDevPar ServiceDevice(const wchar_t* devID) {
        for (const tagDevPar& device : Mgr().GetAllDevices(0, 0)) {
            if (device.m_strDevID.CompareNoCase(devID) == 0) {
                return device;
            }
        }
        ADD_FAILURE() << "no device " << platform::Utf8(devID);
        return {};
    }
    // File names of the open documents, in the host's order.
    std::vector<std::wstring> OpenDocs() {
        std::vector<CBaseDoc*> docs;
        Frame().GetAllBaseDocs(docs);
        std::vector<std::wstring> names;
        for (CBaseDoc* doc : docs) {
            names.push_back(PathFileName(doc->GetPathName()).StdString());
        }
        return names;
    }
    // The document file names of each device's association list in a working copy.
    static std::vector<std::vector<std::wstring>> TableOf(const CDlgDevDoc& dlg) {
        std::vector<std::vector<std::wstring>> table;
        for (const std::vector<int>& ids : CDlgDevDocTestApi(dlg).AssociationTable()) {
            std::vector<std::wstring> names;
            for (int id : ids) {
                names.push_back(PathFileName(dlg.GetDocNameByID(id)).StdString());
            }
            table.push_back(names);
        }
        return table;
    }
    int DocId(const wchar_t* name) {
        CBaseDoc* doc = Frame().FindDoc(DocPath(name));
        return doc ? doc->GetDocID() : -1;
    }

    // Runs fn on this thread's loop after the input queued so far: inside DoModal.
    static void OnLoop(std::function<void()> fn) {
        platform::PostThreadTask(GetCurrentThreadId(), std::move(fn));
    }
    // Takes a view of the dialog at this point of the queued input.
    void Peek(CDlgDevDoc& dlg) {
        OnLoop([this, &dlg] { m_views.push_back(ReadDialog(dlg)); });
    }

    // A scheme file, text given with "$STATION$" for the station folder and "\n" line ends.
    void WriteScheme(const CString& path, std::wstring text) {
        ReplaceAll(text, L"$STATION$", Folder().StdString());
        ReplaceAll(text, L"\n", L"\r\n");
        ASSERT_TRUE(WriteFileAtomic(path, WideToUtf8(text)));
    }
    static void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
        for (size_t at = text.find(from); at != std::wstring::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }

    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
    std::unique_ptr<sim::CSimTestStation> m_station;
    std::vector<DialogView> m_views;
};

}  // namespace devdoc_testing
