/*
 * Converts between wide text and UTF-8 bytes, one wchar_t for each code point. Encoding replaces
 * values that are no Unicode scalar before they reach AppendUtf8; both decoders step through the
 * bytes with DecodeSequence and differ only in what they do when it returns 0. No state is kept
 * between calls.
 */
#include "platform/unicode/Utf8.h"

namespace {

// Writes the shortest form and checks nothing, so the caller must pass a Unicode scalar. U+20AC
// takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Decodes one sequence at bytes[i]; returns its length, or 0 when it is not valid (a lead byte
// that starts none, a missing continuation byte, an overlong form, no Unicode scalar).
size_t DecodeSequence(std::string_view bytes, size_t i, std::uint32_t& code) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads bytes[i + k] without a bounds check of its own.
    if (i + length > bytes.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 has a valid shape but decodes to 0, below 0x80.
    return (code >= minimum && IsUnicodeScalar(code)) ? length : 0;
}

}  // namespace

bool IsAscii(std::wstring_view text) {
    for (wchar_t ch : text) {
        if (static_cast<std::uint32_t>(ch) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string WideToUtf8(std::wstring_view text) {
    if (IsAscii(text)) {
        return std::string(text.begin(), text.end());
    }
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        const auto code = static_cast<std::uint32_t>(ch);
        AppendUtf8(out, IsUnicodeScalar(code) ? code : kReplacementChar);
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        std::uint32_t code = 0;
        const size_t length = DecodeSequence(bytes, i, code);
        out.push_back(length ? static_cast<wchar_t>(code) : kReplacementChar);
        // Skipping one byte after a failure lets a good character behind a broken sequence
        // survive: E2 82 41 gives two U+FFFD and then "A".
        i += length ? length : 1;
    }
    return out;
}

bool Utf8ToWideStrict(std::string_view bytes, std::wstring& out) {
    out.clear();
    for (size_t i = 0; i < bytes.size();) {
        std::uint32_t code = 0;
        const size_t length = DecodeSequence(bytes, i, code);
        if (length == 0) {
            return false;
        }
        out.push_back(static_cast<wchar_t>(code));
        i += length;
    }
    return true;
}
