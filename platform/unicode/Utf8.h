#pragma once
// The one UTF-8 codec of the library, between wide text (one wchar_t per code point) and UTF-8
// bytes. It sits below runtime/ and text/ and uses only the standard library, so both may use
// it: runtime for the texts of its diagnostics, text for files and code page 65001.
//
// WideToUtf8 never fails: a value that is no Unicode scalar (a lone surrogate, above U+10FFFF)
// is written as U+FFFD, so the bytes are always valid UTF-8 that reads back. Utf8ToWide never
// fails either: each byte that does not start a valid sequence (a stray continuation byte, an
// overlong form, an encoded surrogate, a cut-off sequence) becomes one U+FFFD and decoding goes
// on with the next byte. Utf8ToWideStrict is for file formats that refuse such text.

#include <cstdint>
#include <string>
#include <string_view>

constexpr wchar_t kReplacementChar = 0xFFFD;

// True for a Unicode scalar value: at most U+10FFFF and no surrogate.
constexpr bool IsUnicodeScalar(std::uint32_t code) {
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// True when every character is below U+0080, so its UTF-8 (and its bytes in any ASCII-compatible
// code page) are its characters one to one.
bool IsAscii(std::wstring_view text);

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view bytes);

// Decodes `bytes` into `out`; false at the first byte that does not start a valid sequence,
// with `out` holding the text before it.
bool Utf8ToWideStrict(std::string_view bytes, std::wstring& out);
