/*
 * Turns the items' low conditions into 16-bit masks, one bit per input, and builds the cards'
 * trigger records from them. OfflineLowInputs is the single source of the masks for both the check
 * and the table, so the two agree on which inputs count as long as they get the same start port.
 */
#include "filesmark/OfflineTriggerTable.h"

#include <bit>

namespace {

constexpr int kCardInputs = 16;
constexpr int kReservedInput = 7;

// The first item of the device with the document, or null.
const tagFileItem* ItemOfDocument(const std::vector<tagFileItem>& items, const CString& strDevID,
                                  const std::wstring& strPath) {
    for (const tagFileItem& item : items) {
        if (item.m_strDevID == strDevID && item.m_strFileName.StdString() == strPath) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

uint16_t OfflineLowInputs(const tagFileItem& item, int nStartPort) {
    uint16_t wLow = 0;
    for (size_t i = 0; i < item.m_ports.size() && i < kCardInputs; ++i) {
        // With inputs 2 and 5 low and start port 2, only bit 5 remains: 0x0020.
        if (static_cast<int>(i) != nStartPort && item.m_ports[i] == tagFileItem::kPortLow) {
            wLow = static_cast<uint16_t>(wLow | (1u << i));
        }
    }
    return wLow;
}

OfflineInputRefusal CheckOfflineInputs(const tagFileItem& item, int nStartPort) {
    const uint16_t wLow = OfflineLowInputs(item, nStartPort);
    // Tested before the count, so inputs 3 and 7 both low are reported as Input7, not as
    // SeveralLow.
    if (wLow & (1u << kReservedInput)) {
        return OfflineInputRefusal::Input7;
    }
    const int nLow = std::popcount(wLow);
    if (nLow > 1) {
        return OfflineInputRefusal::SeveralLow;
    }
    return nLow == 0 ? OfflineInputRefusal::NoLow : OfflineInputRefusal::None;
}

bool BuildOfflineTriggerTable(const std::vector<tagDevDocs>& jobs,
                              const std::vector<tagFileItem>& items, int nStartPort,
                              std::vector<tagCtlPort>& table, CString& strTooMany) {
    table.clear();
    strTooMany.Empty();
    for (const tagDevDocs& job : jobs) {
        if (job.m_docs.size() > static_cast<size_t>(tagCtlPort::kMaxDocMasks)) {
            // Drops the records of earlier jobs too, so a refused plan never leaves half a table.
            table.clear();
            strTooMany = job.m_strDevID;
            return false;
        }
        std::vector<uint16_t> docLows;
        tagCtlPort record;
        record.m_strDevID = job.m_strDevID;
        for (const tagDocItem& doc : job.m_docs) {
            const tagFileItem* item = ItemOfDocument(items, job.m_strDevID, doc.m_strPath);
            // A document without a matching item still gets an entry, with no low inputs, to keep
            // the masks in step with the documents.
            docLows.push_back(item ? OfflineLowInputs(*item, nStartPort) : uint16_t{0});
            record.m_wMask = static_cast<uint16_t>(record.m_wMask | docLows.back());
        }
        for (uint16_t wLow : docLows) {
            // Needs a second pass, as m_wMask is complete only after the last document. Documents
            // low on inputs 0 and 3 give 0x0001 and 0x0008, so m_wMask is 0x0009 and their masks
            // are 0x0008 and 0x0001.
            record.m_docMasks.push_back(static_cast<uint16_t>(record.m_wMask & ~wLow));
        }
        record.m_wValue = 0;
        table.push_back(std::move(record));
    }
    return true;
}
