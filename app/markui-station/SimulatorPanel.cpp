#include "app/markui-station/SimulatorPanel.h"

#include "host/DevPar.h"

#include "platform/text/CodePage.h"
#include "sim/device/SimMarkMgr.h"

using nlohmann::json;

namespace {

std::string Utf8(const CString& text) {
    return WideToUtf8(std::wstring_view(text));
}

const char* StateName(int state) {
    switch (static_cast<MarkState>(state)) {
        case MarkState::Invalid:
            return "idle";
        case MarkState::Waiting:
            return "waiting";
        case MarkState::Marking:
            return "marking";
        case MarkState::Paused:
            return "paused";
        case MarkState::Finished:
            return "finished";
        case MarkState::Cancelled:
            return "cancelled";
        case MarkState::Error:
            return "error";
    }
    return "marking";
}

}  // namespace

CSimulatorPanel::CSimulatorPanel(CSimMarkMgr& service) : m_service(service) {}

bool CSimulatorPanel::IsOfflineType(int cardType) {
    return tagDevPar::IsOfflineCardType(cardType);
}

CSimCard* CSimulatorPanel::Card(const std::string& id, std::string& why) {
    CSimCard* card = m_service.GetCard(CString(Utf8ToWide(id).c_str()));
    if (card == nullptr) {
        why = "no simulated card \"" + id + "\"";
    }
    return card;
}

json CSimulatorPanel::State() {
    json cards = json::array();
    for (int i = 0; i < m_service.GetCardCount(); ++i) {
        CSimCard* card = m_service.GetCardAt(i);
        if (card == nullptr) {
            continue;
        }
        const tagDevStatus status = card->GetStatus();
        const tagMarkerState state = card->GetState();
        const std::string id = Utf8(card->GetDevID());
        const int inputs = card->GetInputs();
        cards.push_back(
            {{"id", id},
             {"order", i},
             {"alias", Utf8(card->GetAlias())},
             {"type", card->GetCardType()},
             {"connected", card->IsConnected()},
             {"offlineCapable", IsOfflineType(card->GetCardType()) && !card->IsRestricted()},
             {"offline", card->IsOfflineMode(0)},
             {"inputs", inputs < 0 ? 0 : inputs},
             {"outputs", card->GetOutputs()},
             {"door", status.m_bDoorClosed},
             {"ready", status.m_bReady},
             {"message", Utf8(status.m_strMessage)},
             {"state", state.m_nState},
             {"stateText", StateName(state.m_nState)},
             {"count", card->GetMarkCount()},
             {"fault", m_faults.count(id) ? m_faults[id] : ""}});
    }
    return {{"timeScale", m_service.GetTimeScale()}, {"cards", std::move(cards)}};
}

std::string CSimulatorPanel::SetInput(const std::string& id, int bit, bool high) {
    std::string why;
    CSimCard* card = Card(id, why);
    if (card == nullptr) {
        return why;
    }
    if (bit < 0 || bit > 15) {
        return "input bits are 0 to 15";
    }
    card->SetInput(bit, high);
    return "";
}

std::string CSimulatorPanel::SetDoor(const std::string& id, bool closed) {
    std::string why;
    CSimCard* card = Card(id, why);
    if (card != nullptr) {
        card->SetDoorClosed(closed);
    }
    return why;
}

std::string CSimulatorPanel::SetReady(const std::string& id, bool ready,
                                      const std::string& message) {
    std::string why;
    CSimCard* card = Card(id, why);
    if (card != nullptr) {
        card->SetReady(ready, CString(Utf8ToWide(message).c_str()));
    }
    return why;
}

std::string CSimulatorPanel::SetOffline(const std::string& id, bool offline) {
    std::string why;
    CSimCard* card = Card(id, why);
    if (card == nullptr) {
        return why;
    }
    if (offline && !(IsOfflineType(card->GetCardType()) && !card->IsRestricted())) {
        return "card \"" + id + "\" cannot work offline";
    }
    const bool done = offline ? card->EnterOfflineMode() : card->LeaveOfflineMode();
    return done ? "" : "card \"" + id + "\" refused to switch (busy or an injected fault)";
}

std::string CSimulatorPanel::FailDownload(const std::string& id, int code, int call, bool always) {
    std::string why;
    CSimCard* card = Card(id, why);
    if (card == nullptr) {
        return why;
    }
    if (code < -4 || code > -1) {
        return "download failure codes are -1 to -4";
    }
    if (call < 1) {
        return "the failing download is counted from 1";
    }
    card->SetDownloadFailure(code, 50);
    card->SetFault(SimCardOp::Download, call, always);
    m_faults[id] = std::to_string(code) + " at download " + std::to_string(call) +
                   (always ? " and after" : "");
    return "";
}

std::string CSimulatorPanel::SetTimeScale(double scale) {
    if (!(scale > 0.0) || scale > 100.0) {
        return "the time scale is a factor above 0 and at most 100";
    }
    m_service.SetTimeScale(scale);
    return "";
}

std::string CSimulatorPanel::Act(const json& action) {
    const std::string what = action.value("action", "");
    const std::string card = action.value("card", "");
    const int value = action.value("value", 0);
    if (what == "input") {
        return SetInput(card, action.value("bit", -1), value != 0);
    }
    if (what == "door") {
        return SetDoor(card, value != 0);
    }
    if (what == "ready") {
        return SetReady(card, value != 0, action.value("message", ""));
    }
    if (what == "offline") {
        return SetOffline(card, value != 0);
    }
    if (what == "fail-download") {
        return FailDownload(card, action.value("code", -4), action.value("call", 1),
                            action.value("mode", "once") == "always");
    }
    if (what == "timescale") {
        return SetTimeScale(action.value("value", 1.0));
    }
    return "unknown simulator action \"" + what + "\"";
}
