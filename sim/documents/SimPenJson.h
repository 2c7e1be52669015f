// Pen records in the simulated host's document files: a pen is a JSON object keyed by the
// pen's configuration keys (docs/document-format.md).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/PenPar.h"

class CIniFile;

namespace sim {

nlohmann::ordered_json PenToJson(const tagPenPar& pen);

// Fills `pen` from `json`; members that are missing keep the record's values. Returns false
// with a message in `error` when `json` is not an object or a member has the wrong type.
bool PenFromJson(const nlohmann::ordered_json& json, tagPenPar& pen, std::string& error);

// Fills `pen` from a section of a configuration store ("PENPAR" with the suffix "_000", or a
// parameter library entry without a suffix); missing keys keep the record's values. Fields
// without a configuration key are left alone.
void PenFromIni(const CIniFile& ini, const wchar_t* section, const wchar_t* suffix, tagPenPar& pen);

}  // namespace sim
