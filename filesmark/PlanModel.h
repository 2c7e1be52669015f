#pragma once
// The multi-file marking plan held in memory: an ordered list of file items, each binding one
// document file to a device, a card parameter set and a pattern of levels on the device's
// digital inputs. The list position of an item is its row in the plan list and its trigger
// priority. Items own the shapes they read from their document files.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/BaseShape.h"
#include "host/PenPar.h"
#include "platform/text/CString.h"

// Releases a shape an item read from its document: a filled shape first frees its fill shapes.
struct tagShapeRelease {
    void operator()(CBaseShape* pShape) const;
};
using ItemShapePtr = std::unique_ptr<CBaseShape, tagShapeRelease>;

struct tagFileItem {
    // One condition per input, input 0 first.
    using tagCtlPort = int32_t;
    static constexpr tagCtlPort kPortLow = 0;       // the input must be low
    static constexpr tagCtlPort kPortHigh = 1;      // the input must be high
    static constexpr tagCtlPort kPortIgnored = -1;  // the input plays no part
    // Inputs the item dialog edits; items made there hold exactly this many conditions.
    static constexpr int kDialogInputs = 8;

    tagFileItem() = default;
    tagFileItem(tagFileItem&&) = default;
    tagFileItem& operator=(tagFileItem&&) = default;
    // Items own their shapes, so they are not copied whole: CopySettings copies what the plan
    // file and the item dialog hold.
    tagFileItem(const tagFileItem&) = delete;
    tagFileItem& operator=(const tagFileItem&) = delete;

    CString m_strDevID;                  // "RELEVANT_DEV": the device that marks this file
    CString m_strAlias;                  // the device's alias, asked from the service; not stored
    CString m_strParName;                // "PARNAME": the card parameter set the device uses
    std::vector<tagCtlPort> m_ports;     // "PORTS"
    CString m_strFileName;               // "FILENAME": full path of the document file
    int m_nMarkedCount = 0;              // "MARKEDCOUNT"
    std::vector<ItemShapePtr> m_shapes;  // read from the document file; not stored
    int m_nDefaultPen = 0;               // from the document's parameter record; not stored
    std::vector<tagPenPar> m_pens;       // from the document's parameter record; not stored
    // Why the plan check left the item unarmed (its card or parameter set is unknown), one line
    // naming the item; empty when it may be marked. Not stored and not copied.
    CString m_strNotArmed;
    // The file the document held was read from (empty when none is held), and whether marks
    // advanced its serial numbers since it was read or saved. Neither is stored nor copied.
    CString m_strDocumentPath;
    bool m_bDocumentAdvanced = false;

    // A new item with this item's device, alias, parameter set, conditions, path and count, and
    // no document.
    tagFileItem CopySettings() const;
    // Takes those fields from another item; the document this item read stays.
    void TakeSettings(const tagFileItem& from);

    // The conditions as "PORTS" stores them: decimal values joined by ",", input 0 first; ""
    // for none.
    CString FormatPorts() const;

    // Reads the document file at strPath into this item, replacing the document read before. A
    // leading document-parameter record gives the default pen and the pen list and is dropped
    // from the shapes. False for an empty path (nothing changed) or a file that cannot be read
    // (the item then holds no document).
    bool LoadItemDocument(const CString& strPath);
    // Writes the shapes back to the document path, led by a parameter record of the item's
    // default pen and pens; the file then holds what the document advanced to. False for an
    // empty path or a failed write.
    bool SaveItemDocument();
    // The document held was read from the item's file and marks advanced it since: reading the
    // file again would take back the numbers the parts were marked with.
    bool HoldsAdvancedDocument() const;
    // Releases the document read: shapes, default pen and pens.
    void ReleaseDocument();

    // The shapes as the device service and the preview take them (still owned by the item).
    std::vector<CBaseShape*> ShapePointers() const;
};

// The first item whose device (exact comparison) uses a different set of inputs 0..7 than the
// first item of that device: at some input exactly one of the two is ignored. Returns its
// index, or -1 when the plan keeps every device's inputs the same.
int FindMaskConflict(const std::vector<tagFileItem>& items);
