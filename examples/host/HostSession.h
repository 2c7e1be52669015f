#pragma once
// The example host's one operator session: the pen panel docked in the frame, following the
// active document, and the association dialog run modally over it, driven as an operator would and
// checked on what the operator and the device service see.

#include <string>
#include <vector>

namespace sim {
class CSimStation;
}

class CHostSession {
public:
    explicit CHostSession(sim::CSimStation& station) : m_station(station) {}

    // Runs the session on the calling thread (the frame's user-interface thread). True when
    // every step did what it should; Transcript() says what happened.
    bool Run();
    const std::vector<std::string>& Transcript() const { return m_transcript; }

private:
    bool PickPenInThePanel();
    bool FollowTheActiveDocument();
    bool GiveADocumentToTheSecondCard();
    void Say(std::string line) { m_transcript.push_back(std::move(line)); }
    bool Fail(const std::string& why);

    sim::CSimStation& m_station;
    std::vector<std::string> m_transcript;
};
