/*
 * Shows the simulated cards to the console as one JSON object and turns the console's actions into
 * calls on them. An action goes from Act to ActOn, which checks its fields and hands plain values
 * to one operation; the operation answers with a sentence, empty when done. Reasons and armed
 * faults are kept here by card id, because State shows them beside what the card reports. One
 * shared flag, raised by card changes and by Changed, feeds MayHaveChanged until State clears it;
 * card changes reach it only once SetChangeListener has been given a listener.
 */
#include "app/markui-station/SimulatorPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/markui-station/PanelText.h"
#include "host/DevPar.h"

#include "platform/text/CodePage.h"
#include "sim/device/SimMarkMgr.h"

using nlohmann::json;

namespace {

// What the panel says, in both of the station's languages.
constexpr SPanelText kNoCard = {"no simulated card \"{}\"", "没有模拟卡“{}”"};
constexpr SPanelText kInputBits = {"input bits are 0 to 15", "输入位为 0 到 15"};
constexpr SPanelText kNoOffline = {"card \"{}\" cannot work offline", "卡“{}”不能脱机工作"};
constexpr SPanelText kRefusedSwitch = {"card \"{}\" refused to switch (busy or an injected fault)",
                                       "卡“{}”拒绝切换（忙碌或注入了故障）"};
constexpr SPanelText kFailureCodes = {"download failure codes are -1 to -4",
                                      "下载失败代码为 -1 到 -4"};
constexpr SPanelText kFailureCall = {"the failing download is counted from 1",
                                     "失败的下载从第 1 次算起"};
constexpr SPanelText kTimeScale = {"the time scale is a factor above 0 and at most 100",
                                   "时间比例是大于 0、不超过 100 的系数"};
constexpr SPanelText kTimeScaleText = {
    "the time scale \"{}\" is not a number: give a factor above 0 and at most 100",
    "时间比例“{}”不是数字：请填写大于 0、不超过 100 的系数"};
constexpr SPanelText kNotANumber = {"the {} \"{}\" is not a number", "{}“{}”不是数字"};
constexpr SPanelText kUnknownAction = {"unknown simulator action \"{}\"", "未知的模拟器操作“{}”"};
constexpr SPanelText kMalformed = {
    "the simulator cannot read this action: a field holds the wrong kind of value",
    "模拟器无法读取此操作：某个字段的值类型不对"};
constexpr SPanelText kFault = {"{} at download {}", "{}：第 {} 次下载"};
constexpr SPanelText kFaultAlways = {"{} at download {} and after", "{}：第 {} 次及以后的下载"};

// The whole numbers an action may carry: what a missing one means, and what the sentences call
// it.
struct SField {
    const char* name;
    int fallback;
    SPanelText label;
};
// ActOn reads its whole numbers from this table. A missing bit becomes -1, which SetInput refuses,
// while a download failure sent without code and call arms code -4 at download 1.
constexpr SField kFields[] = {
    {"bit", -1, {"input bit", "输入位"}},
    {"value", 0, {"value", "值"}},
    {"code", -4, {"failure code", "故障代码"}},
    {"call", 1, {"download number", "下载次数"}},
};

std::string Utf8(const CString& text) {
    return WideToUtf8(std::wstring_view(text));
}

// There is no default case, so a number outside the listed states reaches the last line and reads
// as marking.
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

// Field `name` of an action as a number: a JSON number or truth value, or text that is wholly
// a number (as the operator typed it); `fallback` when the field is missing. Nothing when it
// is something else.
std::optional<double> NumberField(const json& action, const char* name, double fallback) {
    auto found = action.find(name);
    // Only an absent field takes the fallback. An explicit null is neither number, truth value nor
    // text, so it is refused below.
    if (found == action.end()) {
        return fallback;
    }
    if (found->is_number()) {
        return found->get<double>();
    }
    if (found->is_boolean()) {
        return found->get<bool>() ? 1.0 : 0.0;
    }
    if (!found->is_string()) {
        return std::nullopt;
    }
    const std::string text = found->get<std::string>();
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const char* start = text.c_str() + first;
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    const std::string rest = end;
    // Apart from blanks the number must use up the text: " 12 " gives 12, while "12a" leaves "a"
    // and is refused. "inf" and "1e999" do parse but are not finite, so they are refused too.
    if (end == start || rest.find_first_not_of(" \t") != std::string::npos ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The field as it was sent, for a sentence about it.
std::string Shown(const json& action, const char* name) {
    // Looking a field up in a const object requires that it exists. It does here, because
    // NumberField refuses only fields it has found.
    const json& value = action[name];
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

CSimulatorPanel::CSimulatorPanel(CSimMarkMgr& service) : m_service(service) {}

CSimulatorPanel::~CSimulatorPanel() {
    // The service still holds the callback, so it must be withdrawn here, which means the service
    // has to outlive the panel.
    if (m_listener) {
        m_service.SetCardChangeListener(nullptr);
    }
}

bool CSimulatorPanel::SetChangeListener(std::function<void()> changed) {
    m_listener = changed;
    if (!changed) {
        m_service.SetCardChangeListener(nullptr);
        return true;
    }
    // The callback holds its own share of the flag instead of a pointer to the panel, so a card
    // thread still inside it does not touch a destroyed member. The flag is raised before the
    // listener is told, so a listener that checks MayHaveChanged finds it set.
    m_service.SetCardChangeListener([flag = m_changed, changed] {
        flag->store(true);
        changed();
    });
    return true;
}

bool CSimulatorPanel::MayHaveChanged() {
    return m_changed->load();
}

void CSimulatorPanel::Changed() {
    m_changed->store(true);
    if (m_listener) {
        m_listener();
    }
}

bool CSimulatorPanel::IsOfflineType(int cardType) {
    return tagDevPar::IsOfflineCardType(cardType);
}

// On success `why` stays as it was, so a caller that starts with an empty string can return it as
// its own "done", as SetDoor does.
CSimCard* CSimulatorPanel::Card(const std::string& id, std::string& why) {
    CSimCard* card = m_service.GetCard(CString(Utf8ToWide(id).c_str()));
    if (card == nullptr) {
        why = PanelText(m_lang, kNoCard, {id});
    }
    return card;
}

json CSimulatorPanel::State() {
    // Cleared before the cards are read: a change while they are is seen next time.
    m_changed->store(false);
    json cards = json::array();
    for (int i = 0; i < m_service.GetCardCount(); ++i) {
        CSimCard* card = m_service.GetCardAt(i);
        // The order sent below is the station's index, so a skipped entry leaves a gap and does
        // not renumber the cards after it.
        if (card == nullptr) {
            continue;
        }
        const tagDevStatus status = card->GetStatus();
        const tagMarkerState state = card->GetState();
        const std::string id = Utf8(card->GetDevID());
        const int inputs = card->GetInputs();
        // The documents of the card's run and how far the current pass has marked each, in
        // whole percent (a finer figure would be a change to send every tick).
        const std::vector<double> shares = card->GetDocPassShares();
        json docs = json::array();
        for (size_t d = 0; d < state.m_docStates.size(); ++d) {
            const tagDocMarkState& doc = state.m_docStates[d];
            // The cast cuts and does not round: a share of 0.756 shows 75, and 0.999 shows 99. A
            // document without an entry in the shares shows 0.
            docs.push_back(
                {{"path", Utf8(doc.m_strPath)},
                 {"state", doc.m_nState},
                 {"count", doc.m_nMarkCount},
                 {"percent", d < shares.size() ? static_cast<int>(shares[d] * 100.0) : 0}});
        }
        // A reason given through the panel wins over the card's own message. It also stays visible
        // while the card is ready, when SetReady has given the card an empty one.
        const auto remembered = m_messages.find(id);
        cards.push_back(
            {{"id", id},
             {"order", i},
             {"alias", Utf8(card->GetAlias())},
             {"type", card->GetCardType()},
             {"offlineType", IsOfflineType(card->GetCardType())},
             {"connected", card->IsConnected()},
             {"offlineCapable", IsOfflineType(card->GetCardType()) && !card->IsRestricted()},
             {"offline", card->IsOfflineMode(0)},
             {"inputs", inputs < 0 ? 0 : inputs},
             {"outputs", card->GetOutputs()},
             {"door", status.m_bDoorClosed},
             {"ready", status.m_bReady},
             {"message",
              remembered != m_messages.end() ? remembered->second : Utf8(status.m_strMessage)},
             {"state", state.m_nState},
             {"stateText", StateName(state.m_nState)},
             {"count", card->GetMarkCount()},
             {"runText", Utf8(state.m_strText)},
             {"docs", std::move(docs)},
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
        return PanelText(m_lang, kInputBits);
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
    if (card == nullptr) {
        return why;
    }
    // This comes after the lookup, so no reason is stored for an unknown card. A message sent
    // together with ready on is kept, and reaches the card when ready is next switched off without
    // a message.
    if (!message.empty()) {
        m_messages[id] = message;
        Changed();
    }
    // A ready card has nothing to explain; the reason waits for the next time it is not.
    const std::string reason = ready ? "" : m_messages[id];
    card->SetReady(ready, CString(Utf8ToWide(reason).c_str()));
    return "";
}

std::string CSimulatorPanel::SetReadyMessage(const std::string& id, const std::string& message) {
    std::string why;
    CSimCard* card = Card(id, why);
    if (card == nullptr) {
        return why;
    }
    m_messages[id] = message;
    Changed();
    // SetReady(false, ...) on a ready card would switch it to not ready, so there the new reason
    // only waits in m_messages.
    if (!card->GetStatus().m_bReady) {
        card->SetReady(false, CString(Utf8ToWide(message).c_str()));
    }
    return "";
}

std::string CSimulatorPanel::SetOffline(const std::string& id, bool offline) {
    std::string why;
    CSimCard* card = Card(id, why);
    if (card == nullptr) {
        return why;
    }
    // Only entering is tested; leaving goes straight to the card. State works out offlineCapable
    // from the same two conditions, so both places must change together.
    if (offline && !(IsOfflineType(card->GetCardType()) && !card->IsRestricted())) {
        return PanelText(m_lang, kNoOffline, {id});
    }
    const bool done = offline ? card->EnterOfflineMode() : card->LeaveOfflineMode();
    return done ? "" : PanelText(m_lang, kRefusedSwitch, {id});
}

std::string CSimulatorPanel::FailDownload(const std::string& id, int code, int call, bool always) {
    std::string why;
    CSimCard* card = Card(id, why);
    if (card == nullptr) {
        return why;
    }
    if (code < -4 || code > -1) {
        return PanelText(m_lang, kFailureCodes);
    }
    if (call < 1) {
        return PanelText(m_lang, kFailureCall);
    }
    card->SetDownloadFailure(code, 50);
    card->SetFault(SimCardOp::Download, call, always);
    // The sentence is stored in the language of the moment, so a later SetLanguage does not
    // translate it. Code -4 at call 2 with `always` reads "-4 at download 2 and after".
    m_faults[id] = PanelText(m_lang, always ? kFaultAlways : kFault,
                             {std::to_string(code), std::to_string(call)});
    Changed();
    return "";
}

std::string CSimulatorPanel::SetTimeScale(double scale) {
    // The negated comparison refuses NaN as well, since NaN > 0.0 is false.
    if (!(scale > 0.0) || scale > 100.0) {
        return PanelText(m_lang, kTimeScale);
    }
    m_service.SetTimeScale(scale);
    Changed();
    return "";
}

std::string CSimulatorPanel::Act(const json& action) {
    // Reading a field of the wrong type throws, for example a number in "card". The fields are
    // read before the operation is called, so an action refused this way has changed nothing.
    try {
        return ActOn(action.value("action", ""), action);
    } catch (const json::exception&) {
        return PanelText(m_lang, kMalformed);
    }
}

std::string CSimulatorPanel::ActOn(const std::string& what, const json& action) {
    // Handled before the whole-number fields because a time scale may be a fraction: the loop
    // below would cut 0.01 to 0.
    if (what == "timescale") {
        const std::optional<double> scale = NumberField(action, "value", 1.0);
        return scale ? SetTimeScale(*scale)
                     : PanelText(m_lang, kTimeScaleText, {Shown(action, "value")});
    }
    std::map<std::string, int> number;
    // Every field present is checked, used or not: a door action with "abc" as its code is
    // refused.
    for (const SField& field : kFields) {
        const std::optional<double> value = NumberField(action, field.name, field.fallback);
        if (!value) {
            return PanelText(m_lang, kNotANumber,
                             {PanelText(m_lang, field.label), Shown(action, field.name)});
        }
        // Clamping comes first because casting a double that does not fit an int is undefined.
        // 1e12 becomes 1000000, which the range check on bits then refuses; 2.9 becomes 2.
        number[field.name] = static_cast<int>(std::clamp(*value, -1e6, 1e6));
    }
    const std::string card = action.value("card", "");
    const bool on = number["value"] != 0;
    if (what == "input") {
        return SetInput(card, number["bit"], on);
    }
    if (what == "door") {
        return SetDoor(card, on);
    }
    if (what == "ready") {
        return SetReady(card, on, action.value("message", ""));
    }
    if (what == "message") {
        return SetReadyMessage(card, action.value("message", ""));
    }
    if (what == "offline") {
        return SetOffline(card, on);
    }
    if (what == "fail-download") {
        return FailDownload(card, number["code"], number["call"],
                            action.value("mode", "once") == "always");
    }
    return PanelText(m_lang, kUnknownAction, {what});
}
