#pragma once
// The station's recovery folder: where a stop by the system writes the documents nobody saved
// ("Recovery/YYYYMMDD-HHMMSS/" in the station folder, never over the originals), with the serial
// numbers they used since their last save, and what the next start finds there to offer the
// operator. A folder's list of documents, "recovery.json", is written last: a folder without it
// is not offered.

#include <string>
#include <vector>

namespace sim {
class CSimDoc;
class CSimFrame;
}  // namespace sim

struct SRecoveredDoc {
    std::string copy;       // the recovery copy, native path
    std::string original;   // the document's own path, as the host names it (logical)
    bool variable = false;  // it holds serial numbers or counters that advance as it marks
};

struct SRecovery {
    std::string folder;  // native path of Recovery/STAMP
    std::vector<SRecoveredDoc> docs;
};

// Writes copies of `docs` into a new recovery folder of the station folder `station` (native),
// named after the local time. Returns the folder with the copies written; `errors` receives a
// sentence for each document (or the folder) that could not be written.
SRecovery WriteRecovery(sim::CSimFrame& frame, const std::vector<sim::CSimDoc*>& docs,
                        const std::string& station, std::vector<std::string>& errors);

// The recovery folders of the station folder `station` still waiting for the operator's
// answer, oldest first. `warnings` receives a sentence for each folder whose list is damaged
// (its files are left where they are).
std::vector<SRecovery> PendingRecoveries(const std::string& station,
                                         std::vector<std::string>& warnings);

// The operator's answer: an opened recovery stays as a backup but is not offered again; a
// discarded one is removed. False when the folder could not be changed.
bool SettleRecovery(const SRecovery& recovery, bool discard);
