/*
 * Saves unsaved documents to a fresh time-stamped folder at a stop, finds such folders at the next
 * start and settles each one by the operator's answer. The list file ties the three steps
 * together: WriteRecovery writes it after the copies, PendingRecoveries offers a folder only when
 * its list reads back whole, and SettleRecovery renames the list or removes the folder. No state
 * is kept in memory between calls. Paths are joined in native form and made logical just for the
 * file calls.
 */
#include "app/markui-station/StationRecovery.h"

#include <algorithm>
#include <ctime>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "sim/frame/SimFrame.h"

using nlohmann::json;

namespace {

constexpr const char* kRecoveryFolder = "Recovery";
constexpr const char* kPendingList = "recovery.json";
// An opened recovery keeps its list under this name: it is a backup now, not an offer.
constexpr const char* kOpenedList = "opened.json";

CString Logical(const std::string& native) {
    return ToLogicalPath(native);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

// "YYYYMMDD-HHMMSS" of the local time, the way a person finds the stop again.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A folder name under `parent` that is not taken yet: the stamp, else the stamp and a number.
std::string FreshFolder(const std::string& parent) {
    const std::string stamp = Stamp();
    std::string name = stamp;
    // Stops within the same second share a stamp: the second gets STAMP-2, the third STAMP-3. The
    // name is only probed here; WriteRecovery creates the folder.
    for (int n = 2; PathExists(Logical(Join(parent, name))); ++n) {
        name = stamp + "-" + std::to_string(n);
    }
    return Join(parent, name);
}

// The copy's name: the document's own, numbered when two documents share it.
std::string CopyName(const std::string& title, std::set<std::string>& taken) {
    std::string name = title.empty() ? "document.orzx" : title;
    for (int n = 2; taken.contains(name); ++n) {
        // The number goes in front so that the extension stays at the end: a second "a.orzx"
        // becomes "2-a.orzx", a third "3-a.orzx".
        name = std::to_string(n) + "-" + title;
    }
    taken.insert(name);
    return name;
}

json ListOf(const SRecovery& recovery) {
    json docs = json::array();
    for (const SRecoveredDoc& doc : recovery.docs) {
        // Only the file name goes into the list, and ReadList joins it to the folder it found.
        // Without a slash, npos + 1 wraps to 0 and the whole string is kept.
        const size_t slash = doc.copy.find_last_of('/');
        docs.push_back({{"copy", doc.copy.substr(slash + 1)},
                        {"original", doc.original},
                        {"variable", doc.variable}});
    }
    return {{"documents", docs}};
}

// Reads one folder's list. False when it is damaged or names a copy that is not there.
bool ReadList(const std::string& folder, SRecovery& recovery) {
    std::string bytes;
    // A list over 1 MiB counts as damaged, like one that cannot be read.
    if (!ReadFileBytesAtMost(Logical(Join(folder, kPendingList)), bytes, 1 << 20)) {
        return false;
    }
    // Parsing does not throw here: broken text gives a discarded value, which is no object and
    // fails the next check.
    const json list = json::parse(bytes, nullptr, false);
    if (!list.is_object() || !list.contains("documents") || !list["documents"].is_array()) {
        return false;
    }
    recovery.folder = folder;
    for (const json& entry : list["documents"]) {
        // A missing key reads as null, so absent and wrongly typed fields are refused by the same
        // test.
        if (!entry.is_object() || !entry.value("copy", json()).is_string() ||
            !entry.value("original", json()).is_string()) {
            return false;
        }
        const std::string copy = entry["copy"].get<std::string>();
        // The name must be a single component, as ListOf writes it; ".." or "../x" would lead out
        // of this folder.
        if (copy.empty() || copy.find('/') != std::string::npos || copy == "." || copy == "..") {
            return false;
        }
        SRecoveredDoc doc;
        doc.copy = Join(folder, copy);
        doc.original = entry["original"].get<std::string>();
        doc.variable = entry.value("variable", false);
        // One missing copy refuses the whole folder, so the operator is not offered part of a
        // recovery.
        if (!FileExists(Logical(doc.copy))) {
            return false;
        }
        recovery.docs.push_back(std::move(doc));
    }
    // A list without documents is reported as damaged too, as WriteRecovery writes none for an
    // empty recovery.
    return !recovery.docs.empty();
}

}  // namespace

SRecovery WriteRecovery(sim::CSimFrame& frame, const std::vector<sim::CSimDoc*>& docs,
                        const std::string& station, std::vector<std::string>& errors) {
    SRecovery recovery;
    // With nothing to save no folder is made, and the returned folder name stays empty.
    if (docs.empty()) {
        return recovery;
    }
    const std::string folder = FreshFolder(Join(station, kRecoveryFolder));
    if (!CreateFolders(Logical(folder))) {
        errors.push_back("cannot create the recovery folder " + folder);
        return recovery;
    }
    // Both list names are reserved first: a document titled "recovery.json" is copied as
    // "2-recovery.json", so neither writing the list nor renaming it later can hit a copy.
    std::set<std::string> taken{kPendingList, kOpenedList};
    for (sim::CSimDoc* doc : docs) {
        SRecoveredDoc copy;
        copy.copy = Join(folder, CopyName(WideToUtf8(doc->GetTitle().View()), taken));
        copy.original = WideToUtf8(doc->GetPathName().View());
        copy.variable = doc->HasVariableContent();
        // A failed copy is reported and left out of the list; the other documents still get
        // theirs.
        if (!frame.SaveDocCopy(doc, Logical(copy.copy))) {
            errors.push_back("cannot write the recovery copy " + copy.copy + " of " +
                             ToNativePath(doc->GetPathName().View()));
            continue;
        }
        recovery.docs.push_back(std::move(copy));
    }
    if (!recovery.docs.empty() &&
        !WriteFileAtomic(Logical(Join(folder, kPendingList)), ListOf(recovery).dump(2) + "\n")) {
        errors.push_back("cannot write the list of the recovery folder " + folder);
    }
    // Set even when copies or the list failed, so callers must go by docs to know what was
    // written.
    recovery.folder = folder;
    return recovery;
}

std::vector<SRecovery> PendingRecoveries(const std::string& station,
                                         std::vector<std::string>& warnings) {
    std::vector<SRecovery> pending;
    const std::string parent = Join(station, kRecoveryFolder);
    std::vector<std::string> names;
    for (const FolderEntry& entry : ListFolder(Logical(parent))) {
        if (entry.isFolder) {
            names.push_back(WideToUtf8(entry.name.View()));
        }
    }
    std::sort(names.begin(), names.end());  // the stamps sort by time
    for (const std::string& name : names) {
        const std::string folder = Join(parent, name);
        // Passed over without a warning: an opened recovery has its list renamed, and a stop cut
        // short may not have written one.
        if (!FileExists(Logical(Join(folder, kPendingList)))) {
            continue;
        }
        SRecovery recovery;
        // A refused list can leave the recovery half filled, which is why each folder gets its own
        // and only a complete one is kept.
        if (ReadList(folder, recovery)) {
            pending.push_back(std::move(recovery));
        } else {
            warnings.push_back("the recovery folder " + folder +
                               " has a damaged list or lacks a copy it names: it is not offered "
                               "and its files are left there");
        }
    }
    return pending;
}

bool SettleRecovery(const SRecovery& recovery, bool discard) {
    if (discard) {
        return RemoveFolderTree(Logical(recovery.folder));
    }
    // The rename alone withdraws the offer, since PendingRecoveries looks for the pending name;
    // the copies are not touched.
    return RenamePath(Logical(Join(recovery.folder, kPendingList)),
                      Logical(Join(recovery.folder, kOpenedList)));
}
