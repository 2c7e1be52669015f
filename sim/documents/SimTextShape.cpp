#include "sim/documents/SimTextShape.h"

#include <algorithm>

#include "platform/unicode/Utf8.h"

namespace sim {
namespace {

std::wstring Padded(int64_t value, int digits) {
    std::wstring text = std::to_wstring(value < 0 ? -value : value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, digits - text.size(), L'0');
    return value < 0 ? L"-" + text : text;
}

bool ReadInt(const Json& json, const char* member, int64_t& value, std::string& error) {
    const auto it = json.find(member);
    if (it == json.end() || !it->is_number_integer()) {
        error = std::string("\"") + member + "\" is missing or not an integer";
        return false;
    }
    value = it->get<int64_t>();
    return true;
}

bool ReadElement(const Json& json, tagTextElement& element, std::string& error) {
    int64_t type = 0, digits = 0;
    if (!json.is_object() || !ReadInt(json, "type", type, error)) {
        if (error.empty())
            error = "an element is not an object";
        return false;
    }
    element.m_nType = static_cast<int>(type);
    if (type == tagTextElement::kFixed) {
        const auto text = json.find("text");
        if (text == json.end() || !text->is_string() ||
            !Utf8ToWideStrict(text->get<std::string>(), element.m_strText)) {
            error = "a fixed element has no valid \"text\"";
            return false;
        }
        return true;
    }
    if (type != tagTextElement::kSerial && type != tagTextElement::kMarkCounter) {
        error = "unknown element type " + std::to_string(type);
        return false;
    }
    if (!ReadInt(json, "current", element.m_nCurrent, error) ||
        !ReadInt(json, "digits", digits, error)) {
        return false;
    }
    if (digits < 0 || digits > 18) {
        error = "\"digits\" is outside 0..18";
        return false;
    }
    element.m_nDigits = static_cast<int>(digits);
    if (type == tagTextElement::kMarkCounter)
        return true;
    if (!ReadInt(json, "start", element.m_nStart, error) ||
        !ReadInt(json, "end", element.m_nEnd, error) ||
        !ReadInt(json, "step", element.m_nStep, error)) {
        return false;
    }
    if (element.m_nStart > element.m_nEnd || element.m_nStep < 1) {
        error = "a serial number needs start <= end and step >= 1";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<CSimTextShape> CSimTextShape::FromJson(const Json& json, std::string& error) {
    tagPathPoint origin;
    double height = 0;
    if (!ReadPoint(json, "origin", origin, error) || !ReadNumber(json, "height", height, error)) {
        return nullptr;
    }
    if (!(height > 0)) {
        error = "\"height\" must be above 0";
        return nullptr;
    }
    const auto elements = json.find("elements");
    if (elements == json.end() || !elements->is_array()) {
        error = "\"elements\" must be an array";
        return nullptr;
    }
    std::vector<tagTextElement> read;
    for (const Json& element : *elements) {
        tagTextElement e;
        if (!ReadElement(element, e, error))
            return nullptr;
        read.push_back(e);
    }
    auto shape = std::make_unique<CSimTextShape>(origin, height, std::move(read));
    if (!ReadCommonMembers(json, *shape, error))
        return nullptr;
    return shape;
}

bool CSimTextShape::HasVarTextType(int nType) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_elements.begin(), m_elements.end(),
                       [nType](const tagTextElement& e) { return e.m_nType == nType; });
}

void CSimTextShape::PrepareBeforeMark(tagMarkCtlData, int) {
    std::lock_guard lock(m_mutex);
    m_strMarkBuffer = TextLocked();
}

void CSimTextShape::CleanupAfterMark(int nCountBefore, int nCountAfter, tagMarkCtlData ctlData) {
    std::lock_guard lock(m_mutex);
    m_strMarkBuffer.clear();
    // The red light marks nothing, and a device without a count (negative) made no parts.
    if (ctlData.m_nRedLight != 0 || nCountBefore < 0 || nCountAfter < 0)
        return;
    const int64_t parts = std::max(0, nCountAfter - nCountBefore);
    for (tagTextElement& e : m_elements) {
        if (e.m_nType == tagTextElement::kMarkCounter) {
            e.m_nCurrent = nCountAfter;
        } else if (e.m_nType == tagTextElement::kSerial && parts > 0) {
            const int64_t range = e.m_nEnd - e.m_nStart + 1;
            const int64_t offset = std::clamp(e.m_nCurrent, e.m_nStart, e.m_nEnd) - e.m_nStart;
            const __int128 advanced =
                static_cast<__int128>(offset) + static_cast<__int128>(parts) * e.m_nStep;
            e.m_nCurrent = e.m_nStart + static_cast<int64_t>(advanced % range);
        }
    }
}

void CSimTextShape::ClearMarkBuff() {
    std::lock_guard lock(m_mutex);
    m_strMarkBuffer.clear();
}

bool CSimTextShape::GetVariableText(CString& strName, CString& strText) const {
    std::lock_guard lock(m_mutex);
    if (std::all_of(m_elements.begin(), m_elements.end(),
                    [](const tagTextElement& e) { return e.m_nType == tagTextElement::kFixed; }))
        return false;
    strName.Empty();
    strText = CString(m_strMarkBuffer.empty() ? TextLocked() : m_strMarkBuffer);
    return true;
}

std::wstring CSimTextShape::GetText() const {
    std::lock_guard lock(m_mutex);
    return TextLocked();
}

std::wstring CSimTextShape::GetMarkBuffer() const {
    std::lock_guard lock(m_mutex);
    return m_strMarkBuffer;
}

std::wstring CSimTextShape::TextLocked() const {
    std::wstring text;
    for (const tagTextElement& e : m_elements) {
        text +=
            e.m_nType == tagTextElement::kFixed ? e.m_strText : Padded(e.m_nCurrent, e.m_nDigits);
    }
    return text;
}

std::vector<Points> CSimTextShape::OutlineLocked() const {
    return StrokeText(TextLocked(), m_origin, m_dHeight);
}

void CSimTextShape::MoveLocked(double dx, double dy) {
    m_origin.x += dx;
    m_origin.y += dy;
}

void CSimTextShape::GeometryToJsonLocked(Json& json) const {
    json["origin"] = PointToJson(m_origin);
    json["height"] = m_dHeight;
    Json elements = Json::array();
    for (const tagTextElement& e : m_elements) {
        Json element = {{"type", e.m_nType}};
        if (e.m_nType == tagTextElement::kFixed) {
            element["text"] = WideToUtf8(e.m_strText);
        } else {
            element["current"] = e.m_nCurrent;
            if (e.m_nType == tagTextElement::kSerial) {
                element["start"] = e.m_nStart;
                element["end"] = e.m_nEnd;
                element["step"] = e.m_nStep;
            }
            element["digits"] = e.m_nDigits;
        }
        elements.push_back(element);
    }
    json["elements"] = elements;
}

RectF CSimTextShape::RectangleLocked() const {
    return RectF{m_origin.x, m_origin.y + m_dHeight, StrokeTextWidth(TextLocked(), m_dHeight),
                 m_dHeight};
}

}  // namespace sim
