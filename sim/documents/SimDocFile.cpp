#include "sim/documents/SimDocFile.h"

#include <array>
#include <cstdio>
#include <memory>

#include "platform/text/FileSystem.h"
#include "platform/unicode/Utf8.h"
#include "sim/documents/SimPenJson.h"
#include "sim/documents/SimShape.h"

namespace sim {
namespace {

constexpr char kSignature[] = "MARKUI-ORZ";

Json DocParamToJson(const CDocParam& param) {
    Json pens = Json::array();
    for (const tagPenPar& pen : param.GetPenList())
        pens.push_back(PenToJson(pen));
    return Json{{"defaultPen", param.GetDefaultPen()}, {"pens", pens}};
}

std::unique_ptr<CDocParam> DocParamFromJson(const Json& json, std::string& error) {
    if (!json.is_object()) {
        error = "\"docParam\" is not an object";
        return nullptr;
    }
    const auto defaultPen = json.find("defaultPen");
    if (defaultPen == json.end() || !defaultPen->is_number_integer() ||
        defaultPen->get<int64_t>() < 0 || defaultPen->get<int64_t>() > 255) {
        error = "\"docParam.defaultPen\" is not a pen number 0..255";
        return nullptr;
    }
    const auto pens = json.find("pens");
    if (pens == json.end() || !pens->is_array()) {
        error = "\"docParam.pens\" is not an array";
        return nullptr;
    }
    std::vector<tagPenPar> read;
    for (size_t i = 0; i < pens->size(); ++i) {
        tagPenPar pen;
        if (!PenFromJson((*pens)[i], pen, error)) {
            error = "pen " + std::to_string(i) + ": " + error;
            return nullptr;
        }
        read.push_back(pen);
    }
    return std::make_unique<CDocParam>(static_cast<uint8_t>(defaultPen->get<int>()),
                                       std::move(read));
}

// Splits "MARKUI-ORZ <version> <length> <crc32>\n"; false when the line is malformed.
bool ParseHeader(const std::string& line, long& version, unsigned long& length, uint32_t& crc) {
    char signature[16] = {0};
    char crcText[9] = {0};
    int consumed = 0;
    if (std::sscanf(line.c_str(), "%15s %ld %lu %8[0-9a-f]%n", signature, &version, &length,
                    crcText, &consumed) != 4) {
        return false;
    }
    if (consumed != static_cast<int>(line.size()) || std::string(crcText).size() != 8) {
        return false;
    }
    crc = static_cast<uint32_t>(std::strtoul(crcText, nullptr, 16));
    return std::string(signature) == kSignature;
}

}  // namespace

uint32_t Crc32(const std::string& bytes) {
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return table;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string CSimDocFile::Encode(const CDocParam* pDocParam,
                                const std::vector<CBaseShape*>& shapes) {
    Json body = Json::object();
    const CDocParam* param = pDocParam;
    Json shapeArray = Json::array();
    for (CBaseShape* shape : shapes) {
        if (!shape)
            continue;
        if (shape->GetShapeKind() == CBaseShape::kKindDocParam) {
            if (!param)
                param = dynamic_cast<const CDocParam*>(shape);
            continue;
        }
        if (const auto* own = dynamic_cast<const ISimShape*>(shape)) {
            shapeArray.push_back(own->ToJson());
        }
    }
    if (param)
        body["docParam"] = DocParamToJson(*param);
    body["shapes"] = shapeArray;
    const std::string text = body.dump(1) + "\n";
    char header[64];
    std::snprintf(header, sizeof header, "%s %d %zu %08x\n", kSignature, kVersion, text.size(),
                  Crc32(text));
    return header + text;
}

bool CSimDocFile::Decode(const std::string& bytes, std::vector<CBaseShape*>& shapes,
                         std::string& error) {
    const size_t lineEnd = bytes.find('\n');
    const std::string line = bytes.substr(0, lineEnd == std::string::npos ? 64 : lineEnd);
    if (bytes.compare(0, sizeof(kSignature) - 1, kSignature) != 0) {
        error = "is not a document file";
        return false;
    }
    long version = 0;
    unsigned long length = 0;
    uint32_t crc = 0;
    if (lineEnd == std::string::npos || !ParseHeader(line, version, length, crc)) {
        error = "is damaged: bad header line";
        return false;
    }
    if (version > kVersion) {
        error = "was written by a newer version (" + std::to_string(version) + ") of the program";
        return false;
    }
    if (version < 1) {
        error = "is damaged: bad header line";
        return false;
    }
    const std::string body = bytes.substr(lineEnd + 1);
    if (body.size() != length) {
        error = "is damaged: the body has " + std::to_string(body.size()) +
                " bytes, the header says " + std::to_string(length);
        return false;
    }
    if (Crc32(body) != crc) {
        error = "is damaged: checksum mismatch";
        return false;
    }
    const Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "is damaged: the body is not a JSON object";
        return false;
    }
    // Everything is built into owning pointers first, so a fault halfway leaks nothing and
    // hands out nothing.
    std::vector<std::unique_ptr<CBaseShape>> built;
    const auto docParam = json.find("docParam");
    if (docParam != json.end()) {
        std::unique_ptr<CDocParam> param = DocParamFromJson(*docParam, error);
        if (!param) {
            error = "is damaged: " + error;
            return false;
        }
        built.push_back(std::move(param));
    }
    const auto shapeArray = json.find("shapes");
    if (shapeArray == json.end() || !shapeArray->is_array()) {
        error = "is damaged: \"shapes\" is missing or not an array";
        return false;
    }
    for (size_t i = 0; i < shapeArray->size(); ++i) {
        std::unique_ptr<CBaseShape> shape = ShapeFromJson((*shapeArray)[i], error);
        if (!shape) {
            error = "is damaged: shape " + std::to_string(i) + ": " + error;
            return false;
        }
        built.push_back(std::move(shape));
    }
    for (auto& shape : built)
        shapes.push_back(shape.release());
    return true;
}

std::wstring CSimDocFile::LastError() const {
    std::lock_guard lock(m_mutex);
    return m_strLastError;
}

void CSimDocFile::SetLastError(const std::wstring& error) {
    std::lock_guard lock(m_mutex);
    m_strLastError = error;
}

std::wstring CSimDocFile::RefusalOf(const CString& strPath) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_refusals.find(strPath.StdString());
    return found == m_refusals.end() ? std::wstring() : found->second;
}

void CSimDocFile::SetRefusal(const CString& strPath, const std::wstring& error) {
    SetLastError(error);
    std::lock_guard lock(m_mutex);
    if (error.empty()) {
        m_refusals.erase(strPath.StdString());
    } else {
        m_refusals[strPath.StdString()] = error;
    }
}

}  // namespace sim

namespace sim {

bool CSimDocFile::OnLoadOrz(const CString& strPath, std::vector<CBaseShape*>& shapes) {
    std::string bytes;
    bool tooLarge = false;
    if (!ReadFileBytesAtMost(strPath, bytes, kMaxFileBytes, &tooLarge)) {
        SetRefusal(strPath, tooLarge ? strPath.StdString() +
                                           L" is larger than 64 MiB, more than "
                                           L"any document holds: not opened"
                                     : L"cannot read " + strPath.StdString());
        return false;
    }
    std::string error;
    if (!Decode(bytes, shapes, error)) {
        SetRefusal(strPath, strPath.StdString() + L" " + Utf8ToWide(error));
        return false;
    }
    SetRefusal(strPath, L"");
    return true;
}

bool CSimDocFile::OnSaveOrz(const CString& strPath, CDocParam* pDocParam,
                            const std::vector<CBaseShape*>& shapes) {
    if (!WriteFileAtomic(strPath, Encode(pDocParam, shapes))) {
        SetLastError(L"cannot write " + strPath.StdString());
        return false;
    }
    SetLastError(L"");
    return true;
}

}  // namespace sim
