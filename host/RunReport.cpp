#include "host/RunReport.h"

#include <algorithm>
#include <chrono>

#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseShape.h"
#include "host/CardPar.h"
#include "host/MarkerState.h"
#include "platform/runtime/Clock.h"

namespace {

std::int64_t UtcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The title the host shows for an open document, else the file's name. A multi-file item's
// document is the plan's own copy, read on the engine's worker: the host's documents (UI
// thread objects) are not asked.
CString DocTitle(CBaseFrame& frame, const std::wstring& path, bool bOpenDocs) {
    std::vector<CBaseDoc*> docs;
    if (bOpenDocs)
        frame.GetAllBaseDocs(docs);
    for (CBaseDoc* pDoc : docs) {
        if (pDoc->GetPathName().Compare(path.c_str()) == 0)
            return pDoc->GetTitle();
    }
    const size_t slash = path.find_last_of(L"\\/");
    return CString(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

bool HasShapes(const tagDevDocs& device) {
    return std::any_of(device.m_docs.begin(), device.m_docs.end(),
                       [](const tagDocItem& doc) { return !doc.m_shapes.empty(); });
}

// The run as it starts on one device: its first document with shapes names the record, and
// the texts are those of every document it marks.
tagMarkRunEnd NoteDevice(CBaseFrame& frame, CBaseMarkMgr& markMgr, const tagDevDocs& device,
                         bool bOpenDocs) {
    tagMarkRunEnd end;
    tagMarkRun& run = end.run;
    run.strCardId = device.m_strDevID;
    markMgr.GetDevAliasName(device.m_strDevID, run.strCardAlias);
    for (const tagDocItem& doc : device.m_docs) {
        if (doc.m_shapes.empty())
            continue;
        if (run.strDocPath.IsEmpty()) {
            run.strDocPath = CString(doc.m_strPath);
            run.strDocTitle = DocTitle(frame, doc.m_strPath, bOpenDocs);
            if (tagCardPar* pSet = markMgr.GetCardParByDocName(run.strDocPath))
                run.strParamSet = pSet->m_strName;
        }
        for (const CBaseShape* pShape : doc.m_shapes) {
            tagRunText text;
            if (pShape && pShape->GetVariableText(text.strName, text.strText))
                end.texts.push_back(std::move(text));
        }
    }
    return end;
}

RunResult ResultOf(int nState) {
    if (nState == StateCode(MarkState::Finished))
        return RunResult::Finished;
    if (nState == StateCode(MarkState::Error))
        return RunResult::Error;
    return RunResult::Stopped;  // cancelled, or left while still at work
}

}  // namespace

void CRunReport::Started(CBaseFrame* pFrame, CBaseMarkMgr& markMgr,
                         const std::vector<tagDevDocs>& devDocs, const tagMarkCtlData& ctlData,
                         const tagRunSource& source, const std::vector<int>& countsBefore) {
    CRunRecorder* pRecorder = pFrame ? pFrame->GetRunRecorder() : nullptr;
    if (!pRecorder || ctlData.m_nRedLight != 0)
        return;
    if (pRecorder != m_pRecorder)
        Ended(true);
    m_pRecorder = pRecorder;
    m_pMarkMgr = &markMgr;
    const std::int64_t tStart = UtcNowMs();
    for (size_t i = 0; i < devDocs.size(); ++i) {
        const tagDevDocs& device = devDocs[i];
        if (!HasShapes(device))
            continue;
        auto same = [&](const tagNoted& noted) {
            return noted.end.run.strCardId.CompareNoCase(device.m_strDevID.GetString()) == 0;
        };
        if (auto earlier = std::find_if(m_runs.begin(), m_runs.end(), same);
            earlier != m_runs.end()) {
            Report(*earlier, StateCode(MarkState::Cancelled));
            m_runs.erase(earlier);
        }
        tagNoted noted;
        noted.end = NoteDevice(*pFrame, markMgr, device, source.origin != RunOrigin::MultiFileItem);
        tagMarkRun& run = noted.end.run;
        run.origin = source.origin;
        if (source.origin == RunOrigin::MultiFileItem) {
            run.strPlan = source.strPlan;
            run.nPlanItem = i < source.planItems.size() ? source.planItems[i] : -1;
        }
        run.tStartUtcMs = tStart;
        noted.nCountBefore =
            i < countsBefore.size() ? countsBefore[i] : markMgr.GetMarkCount(device.m_strDevID);
        noted.qwStartTick = GetTickCount64();
        m_pRecorder->OnRunStarted(run);
        m_runs.push_back(std::move(noted));
    }
}

void CRunReport::Ended(bool bAll) {
    if (!m_pMarkMgr)
        return;
    std::erase_if(m_runs, [&](tagNoted& noted) {
        tagMarkerState state;
        const int nState = m_pMarkMgr->GetMarkState(noted.end.run.strCardId, state);
        if (!bAll && !IsEndedState(nState))
            return false;
        Report(noted, nState);
        return true;
    });
}

void CRunReport::Report(tagNoted& noted, int nState) {
    tagMarkRunEnd& end = noted.end;
    const int nCount = m_pMarkMgr->GetMarkCount(end.run.strCardId);
    end.nParts =
        nCount >= 0 && noted.nCountBefore >= 0 ? std::max(0, nCount - noted.nCountBefore) : 0;
    // The wall clock gives the start; the run's length comes from the process's one clock, so
    // a wall clock set back meanwhile makes no run end before it started.
    end.tEndUtcMs =
        end.run.tStartUtcMs + static_cast<std::int64_t>(GetTickCount64() - noted.qwStartTick);
    end.result = ResultOf(nState);
    end.nErrorCode = end.result == RunResult::Error ? nState : 0;
    m_pRecorder->OnRunEnded(end);
}
