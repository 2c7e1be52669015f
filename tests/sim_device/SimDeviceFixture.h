#pragma once
// A device service with two simulated cards on the manual clock, and line shapes whose
// marking time is easy to reckon: a line of length L at the default pen speed (1000 units/s)
// takes L ms per pass.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/BaseShape.h"
#include "host/DevDocs.h"
#include "host/MarkCtlData.h"
#include "platform/runtime/Clock.h"
#include "sim/device/SimMarkMgr.h"
#include "tests/support/TestShape.h"

class LineShape : public markui_test::CTestShape {
public:
    explicit LineShape(double dLength, int nPen = 0) : m_dLength(dLength), m_nPen(nPen) {}

    int GetShapeKind() const override { return 1; }
    int GetPenIndex() const override { return m_nPen; }
    void GetOutLinePath(std::vector<tagPathData>& paths) override {
        tagPathData path;
        path.m_points = {{0.0, 0.0}, {m_dLength, 0.0}};
        paths.push_back(path);
    }
    void GetOutRectPath(std::vector<tagPathData>& paths) override { GetOutLinePath(paths); }
    RectF GetRectangle() const override { return RectF{0.0, 0.0, m_dLength, 0.0}; }

private:
    double m_dLength;
    int m_nPen;
};

class SimDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWait = CSimMarkMgr::kWaitMs;

    // Just below the 32-bit wrap, so every run crosses it.
    SimDeviceTest() : m_clock(0xFFFFFF00ull) {
        m_mgr = std::make_unique<CSimMarkMgr>();
        SimCardConfig a;
        a.m_strDevID = L"CARD-A";
        a.m_nCardType = 8;
        m_pA = m_mgr->AddCard(a);
        SimCardConfig b;
        b.m_strDevID = L"CARD-B";
        b.m_nCardType = 2;  // no offline mode
        m_pB = m_mgr->AddCard(b);
    }

    // A document of one line of the given length (ms per pass at the default pen).
    tagDocItem Doc(const wchar_t* pPath, double dLength) {
        m_shapes.push_back(std::make_unique<LineShape>(dLength));
        tagDocItem doc;
        doc.m_strPath = pPath;
        doc.m_shapes.push_back(m_shapes.back().get());
        return doc;
    }

    tagDevDocs Job(const wchar_t* pDevID, std::vector<tagDocItem> docs) {
        tagDevDocs job;
        job.m_strDevID = pDevID;
        job.m_docs = std::move(docs);
        return job;
    }

    bool Mark(std::vector<tagDevDocs> jobs, tagMarkCtlData ctl = tagMarkCtlData()) {
        return m_mgr->DoMark(jobs, &ctl, nullptr, true);
    }

    int State(const wchar_t* pDevID) {
        tagMarkerState state;
        return m_mgr->GetMarkState(pDevID, state);
    }

    static void Advance(uint32_t dwMs) { platform::ManualClock::Advance(dwMs); }

    platform::ScopedManualClock m_clock;
    std::vector<std::unique_ptr<LineShape>> m_shapes;
    std::unique_ptr<CSimMarkMgr> m_mgr;
    CSimCard* m_pA = nullptr;
    CSimCard* m_pB = nullptr;
};
