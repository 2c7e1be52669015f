#pragma once
// The trigger table of a plan downloaded into its cards for offline work: per card, the inputs
// whose low level starts one of its stored documents. Once offline, a card has no host to test
// patterns, so an item may start on exactly one input reading low (never input 7, which the
// card keeps for itself); its other conditions play no part there.

#include <cstdint>
#include <vector>

#include "filesmark/PlanModel.h"
#include "host/DevDocs.h"
#include "host/MarkCtlData.h"
#include "platform/text/CString.h"

// Why an item's conditions cannot be kept by a card working offline.
enum class OfflineInputRefusal {
    None,        // exactly one input other than 7 is low
    Input7,      // input 7 is low
    SeveralLow,  // more than one input is low
    NoLow,       // no input is low
};

// The item's low conditions as a mask of the card's 16 inputs; the start port's condition
// (nStartPort, -1 for none) is left out, and so are conditions past input 15.
uint16_t OfflineLowInputs(const tagFileItem& item, int nStartPort);

// Checks the item's conditions, the start port's left out, in this order: input 7 low, more
// than one input low, none low.
OfflineInputRefusal CheckOfflineInputs(const tagFileItem& item, int nStartPort);

// Builds the trigger table of the jobs (CFilesMarkEngine::BuildJobs over the items): one record
// per job, in job order, with the job's device id; its m_wMask has every input that is low for
// some document of the device, its m_wValue is 0 (the inputs read low), and m_docMasks holds
// per document of the job, in order, m_wMask without the document's own low inputs. A
// document takes the conditions of the first item of its device and path (exact comparisons,
// as the jobs are built). Returns false when a device has more than tagCtlPort::kMaxDocMasks
// documents: strTooMany is then its id and the table is left empty.
bool BuildOfflineTriggerTable(const std::vector<tagDevDocs>& jobs,
                              const std::vector<tagFileItem>& items, int nStartPort,
                              std::vector<tagCtlPort>& table, CString& strTooMany);
