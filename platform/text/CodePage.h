#pragma once
// Text encodings of the files the library reads and writes: the ANSI code page (a process
// setting, 936 unless changed), UTF-8 and UTF-16LE.
//
// Encoding never fails: a character the target cannot hold becomes the code page's default
// character "?" (UTF-16LE and UTF-8 hold every character; an invalid code point such as a lone
// surrogate becomes U+FFFD). Decoding never fails either: every byte sequence that is not valid
// in the source encoding becomes one U+FFFD per offending byte (per unpaired code unit in
// UTF-16LE), and decoding goes on with the next byte.

#include <string>
#include <string_view>

// WideToUtf8 and Utf8ToWide, the one UTF-8 codec.
#include "platform/unicode/Utf8.h"

// The ANSI code page used for every text file stored "in the system's ANSI code page".
// Thread-safe; a change applies to conversions that start after it.
void SetAnsiCodePage(unsigned codePage);
unsigned GetAnsiCodePage();
// True when the C library can convert the code page (for example 936, 1252, 65001).
bool IsCodePageSupported(unsigned codePage);

constexpr unsigned kDefaultAnsiCodePage = 936;
constexpr char kDefaultAnsiChar = '?';

// Wide text to / from the ANSI code page.
std::string WideToAnsi(std::wstring_view text);
std::wstring AnsiToWide(std::string_view bytes);
// Wide text to / from any code page (an unsupported code page converts as ASCII).
std::string WideToCodePage(std::wstring_view text, unsigned codePage);
std::wstring CodePageToWide(std::string_view bytes, unsigned codePage);

// UTF-16LE without a byte-order mark; an odd last byte decodes as U+FFFD.
std::string WideToUtf16Le(std::wstring_view text);
std::wstring Utf16LeToWide(std::string_view bytes);

// How a text file's bytes are encoded, told by its byte-order mark.
enum class TextEncoding { Ansi, Utf16Le, Utf8Bom };

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The encoding of a file's bytes: UTF-16LE or UTF-8 when they start with that byte-order mark,
// otherwise the ANSI code page.
TextEncoding DetectTextEncoding(std::string_view bytes);
// A whole file's text, its byte-order mark removed.
std::wstring DecodeText(std::string_view bytes, TextEncoding encoding);
// Bytes in an encoding to text, and back; neither reads nor writes a byte-order mark.
std::wstring DecodeBytes(std::string_view bytes, TextEncoding encoding);
std::string EncodeText(std::wstring_view text, TextEncoding encoding);
// The byte-order mark that starts a file in this encoding ("" for ANSI).
std::string_view ByteOrderMark(TextEncoding encoding);
