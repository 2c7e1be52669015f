#include "sim/documents/SimDocFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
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

// Large documents are encoded and decoded in slices on a few threads: each slice's shapes are
// its thread's alone (every shape has its own lock), and the slices are joined in order.
constexpr size_t kMinSliceShapes = 1024;
constexpr size_t kMaxSlices = 4;

size_t SliceCount(size_t shapes) {
    return std::clamp<size_t>(shapes / kMinSliceShapes, 1, kMaxSlices);
}

// Runs work(0) .. work(count - 1), all but the first on threads of their own, and returns when
// every one has. A slice whose thread cannot start runs on the calling thread.
void RunSlices(size_t count, const std::function<void(size_t)>& work) {
    std::vector<HANDLE> threads;
    for (size_t i = 1; i < count; ++i) {
        HANDLE thread = platform::StartThread([&work, i]() -> DWORD {
            work(i);
            return 0;
        });
        if (thread) {
            threads.push_back(thread);
        } else {
            work(i);
        }
    }
    work(0);
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

// The pretty-printed JSON of `json` (one space per level) as it reads nested `depth` levels
// deep: the serializer writes raw line breaks only between members, never inside a string,
// so every line after the first moves right by `depth`.
void AppendIndented(std::string& out, const Json& json, size_t depth) {
    const std::string text = json.dump(1);
    const std::string indent = "\n" + std::string(depth, ' ');
    size_t from = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        out.append(text, from, at - from);
        out += indent;
        from = at + 1;
    }
    out.append(text, from, std::string::npos);
}

// The members of the "shapes" array, each on its lines two levels deep and followed by ",\n".
std::string EncodeShapes(const std::vector<const ISimShape*>& shapes, size_t first, size_t last) {
    std::string out;
    for (size_t i = first; i < last; ++i) {
        out += "  ";
        AppendIndented(out, shapes[i]->ToJson(), 2);
        out += ",\n";
    }
    return out;
}

// The body exactly as Json{{"docParam", ...}, {"shapes", [...]}}.dump(1) writes it, the shapes
// encoded in slices.
std::string EncodeBody(const CDocParam* param, const std::vector<const ISimShape*>& shapes) {
    const size_t slices = SliceCount(shapes.size());
    std::vector<std::string> parts(slices);
    std::vector<std::exception_ptr> faults(slices);
    RunSlices(slices, [&](size_t slice) {
        try {
            parts[slice] = EncodeShapes(shapes, shapes.size() * slice / slices,
                                        shapes.size() * (slice + 1) / slices);
        } catch (...) {
            faults[slice] = std::current_exception();
        }
    });
    for (const std::exception_ptr& fault : faults) {
        if (fault)
            std::rethrow_exception(fault);  // what the serializer refuses, as it refused it
    }
    std::string body = "{\n";
    if (param) {
        body += " \"docParam\": ";
        AppendIndented(body, DocParamToJson(*param), 1);
        body += ",\n";
    }
    body += " \"shapes\": ";
    if (shapes.empty()) {
        body += "[]";
    } else {
        size_t size = body.size() + 8;
        for (const std::string& part : parts)
            size += part.size();
        body.reserve(size);
        body += "[\n";
        for (const std::string& part : parts)
            body += part;
        body.resize(body.size() - 2);  // the last member's ",\n"
        body += "\n ]";
    }
    body += "\n}";
    return body;
}

// ---- Decoding in slices ----

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t SkipSpace(std::string_view text, size_t at) {
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    return at;
}

// The end of the string that starts at `at` (after its closing quote), or npos.
size_t SkipString(std::string_view text, size_t at) {
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return std::string_view::npos;
}

// The end of the value that starts at `at`: brackets are balanced and strings skipped, nothing
// else is checked (the JSON parser checks every slice). npos when the text ends first.
size_t SkipValue(std::string_view text, size_t at) {
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            at = SkipString(text, at);
            if (at == std::string_view::npos)
                return at;
            if (depth == 0)
                return at;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return at;
            if (--depth == 0)
                return at + 1;
        } else if (depth == 0 && (c == ',' || IsSpace(c))) {
            return at;
        }
        ++at;
    }
    return depth == 0 ? at : std::string_view::npos;
}

// Where the body's one top-level "shapes" array lies, and where each of its members starts
// and ends. False when the body is not laid out plainly enough to be sure (an escaped or
// repeated key, an empty member, ...): the whole parser then reads it.
struct ShapesLayout {
    size_t m_begin = 0;  // the '['
    size_t m_end = 0;    // after the ']'
    std::vector<std::pair<size_t, size_t>> m_members;
};

bool FindShapes(std::string_view body, ShapesLayout& layout) {
    size_t at = SkipSpace(body, 0);
    if (at >= body.size() || body[at] != '{')
        return false;
    bool found = false;
    at = SkipSpace(body, at + 1);
    while (at < body.size() && body[at] == '"') {
        const size_t keyEnd = SkipString(body, at);
        if (keyEnd == std::string_view::npos)
            return false;
        const std::string_view key = body.substr(at + 1, keyEnd - at - 2);
        if (key.find('\\') != std::string_view::npos)
            return false;
        at = SkipSpace(body, keyEnd);
        if (at >= body.size() || body[at] != ':')
            return false;
        at = SkipSpace(body, at + 1);
        if (key == "shapes") {
            if (found || at >= body.size() || body[at] != '[')
                return false;
            found = true;
            layout.m_begin = at;
            at = SkipSpace(body, at + 1);
            while (at < body.size() && body[at] != ']') {
                const size_t end = SkipValue(body, at);
                if (end == std::string_view::npos || end == at)
                    return false;
                layout.m_members.emplace_back(at, end);
                at = SkipSpace(body, end);
                if (at < body.size() && body[at] == ',')
                    at = SkipSpace(body, at + 1);
                else if (at >= body.size() || body[at] != ']')
                    return false;
            }
            if (at >= body.size())
                return false;
            layout.m_end = at + 1;
            at = layout.m_end;
        } else {
            at = SkipValue(body, at);
            if (at == std::string_view::npos)
                return false;
        }
        at = SkipSpace(body, at);
        if (at < body.size() && body[at] == ',')
            at = SkipSpace(body, at + 1);
    }
    return found;
}

// Parses the members [first, last) of the shapes array as one array and builds their shapes;
// false at the first fault.
bool DecodeShapeSlice(std::string_view body, const ShapesLayout& layout, size_t first, size_t last,
                      std::vector<std::unique_ptr<CBaseShape>>& built) {
    if (first == last)
        return true;
    std::string text = "[";
    text.append(body.substr(layout.m_members[first].first,
                            layout.m_members[last - 1].second - layout.m_members[first].first));
    text += "]";
    const Json array = Json::parse(text, nullptr, false);
    if (array.is_discarded() || !array.is_array() || array.size() != last - first)
        return false;
    std::string error;
    for (const Json& member : array) {
        std::unique_ptr<CBaseShape> shape = ShapeFromJson(member, error);
        if (!shape)
            return false;
        built.push_back(std::move(shape));
    }
    return true;
}

// Decodes a large body in slices: the body without its shapes, then the shapes in slices on a
// few threads. False, with nothing built, when the body is small or anything is amiss; the
// caller then decodes it whole, which also names the fault.
bool DecodeInSlices(std::string_view body, std::unique_ptr<CDocParam>& param,
                    std::vector<std::unique_ptr<CBaseShape>>& shapes) {
    ShapesLayout layout;
    if (body.size() < kMinSliceShapes * 64 || !FindShapes(body, layout))
        return false;
    const size_t slices = SliceCount(layout.m_members.size());
    if (slices < 2)
        return false;
    std::string rest(body.substr(0, layout.m_begin));
    rest += "[]";
    rest.append(body.substr(layout.m_end));
    const Json json = Json::parse(rest, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return false;
    const auto shapeArray = json.find("shapes");
    if (shapeArray == json.end() || !shapeArray->is_array() || !shapeArray->empty())
        return false;
    const auto docParam = json.find("docParam");
    if (docParam != json.end()) {
        std::string error;
        param = DocParamFromJson(*docParam, error);
        if (!param)
            return false;
    }
    std::vector<std::vector<std::unique_ptr<CBaseShape>>> parts(slices);
    std::vector<char> decoded(slices, 0);
    RunSlices(slices, [&](size_t slice) {
        const size_t count = layout.m_members.size();
        decoded[slice] = DecodeShapeSlice(body, layout, count * slice / slices,
                                          count * (slice + 1) / slices, parts[slice]);
    });
    if (std::find(decoded.begin(), decoded.end(), 0) != decoded.end()) {
        param.reset();
        return false;
    }
    shapes.reserve(layout.m_members.size());
    for (auto& part : parts) {
        for (auto& shape : part)
            shapes.push_back(std::move(shape));
    }
    return true;
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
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
    const CDocParam* param = pDocParam;
    std::vector<const ISimShape*> own;
    own.reserve(shapes.size());
    for (CBaseShape* shape : shapes) {
        if (!shape)
            continue;
        if (shape->GetShapeKind() == CBaseShape::kKindDocParam) {
            if (!param)
                param = dynamic_cast<const CDocParam*>(shape);
            continue;
        }
        if (const auto* sim = dynamic_cast<const ISimShape*>(shape))
            own.push_back(sim);
    }
    const std::string text = EncodeBody(param, own) + "\n";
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
    const std::string_view body = std::string_view(bytes).substr(lineEnd + 1);
    if (body.size() != length) {
        error = "is damaged: the body has " + std::to_string(body.size()) +
                " bytes, the header says " + std::to_string(length);
        return false;
    }
    if (Crc32(body) != crc) {
        error = "is damaged: checksum mismatch";
        return false;
    }
    {
        std::unique_ptr<CDocParam> param;
        std::vector<std::unique_ptr<CBaseShape>> built;
        if (DecodeInSlices(body, param, built)) {
            shapes.reserve(shapes.size() + built.size() + 1);
            if (param)
                shapes.push_back(param.release());
            for (auto& shape : built)
                shapes.push_back(shape.release());
            return true;
        }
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
