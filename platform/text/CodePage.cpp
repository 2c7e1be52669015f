/*
 * Converts text between wide strings and bytes in a Windows code page, UTF-8 or UTF-16LE. The ANSI
 * functions pass the process-wide code page to WideToCodePage or CodePageToWide, which choose
 * between the UTF-8 functions, a plain copy for ASCII text, iconv, and an ASCII-only fallback when
 * iconv does not know the page. The iconv descriptors are cached per thread. In the iconv, ASCII
 * and UTF-16 paths, input that cannot be converted yields a replacement character, not an error.
 * The functions at the end pick a converter by TextEncoding.
 */
#include "platform/text/CodePage.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Atomic because one thread may set the page while others convert. A conversion reads it once at
// its start, so a change affects later conversions only.
std::atomic<unsigned> g_ansiCodePage{kDefaultAnsiCodePage};

// The C library's name of a Windows code page.
std::string IconvName(unsigned codePage) {
    switch (codePage) {
        case 65001:
            return "UTF-8";
        case 20127:
            return "ASCII";
        case 54936:
            return "GB18030";
        case 20936:
            return "GB2312";
        case 51949:
            return "EUC-KR";
        case 20932:
            return "EUC-JP";
        case 28605:
            return "ISO-8859-15";
        default:
            break;
    }
    if (codePage >= 28591 && codePage <= 28599) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    return "CP" + std::to_string(codePage);
}

// Code pages whose bytes below 0x80 are ASCII, so that pure ASCII text needs no converter.
bool IsAsciiCompatible(unsigned codePage) {
    // A page left out of this list only loses the shortcut and goes through iconv; a page wrongly
    // added would have its text copied unconverted.
    switch (codePage) {
        case 437:
        case 850:
        case 852:
        case 855:
        case 857:
        case 866:
        case 874:
        case 932:
        case 936:
        case 949:
        case 950:
        case 20127:
        case 20932:
        case 20936:
        case 51949:
        case 54936:
        case 65001:
            return true;
        default:
            return (codePage >= 1250 && codePage <= 1258) ||
                   (codePage >= 28591 && codePage <= 28605);
    }
}

bool IsAscii(std::string_view bytes) {
    // Eight bytes at a time: files are read line by line through here.
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= bytes.size(); at += sizeof(uint64_t)) {
        uint64_t word = 0;
        // memcpy reads the word without needing aligned data. A 10-byte text takes one round here
        // and two in the loop below.
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if ((word & kHighBits) != 0)
            return false;
    }
    for (; at < bytes.size(); ++at) {
        if (static_cast<unsigned char>(bytes[at]) >= 0x80)
            return false;
    }
    return true;
}

// One iconv descriptor per thread and direction, reopened when the code page changes:
// descriptors carry shift state and must not be shared between threads.
class Converter {
public:
    explicit Converter(bool toWide) : m_toWide(toWide) {}
    ~Converter() { Close(); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The descriptor for codePage, reset to its initial state; (iconv_t)-1 when unsupported.
    iconv_t Get(unsigned codePage) {
        if (!m_open || m_codePage != codePage) {
            Close();
            const std::string name = IconvName(codePage);
            m_handle = m_toWide ? iconv_open("WCHAR_T", name.c_str())
                                : iconv_open(name.c_str(), "WCHAR_T");
            m_codePage = codePage;
            // Set even when iconv_open failed, so an unknown page is not tried again on each call,
            // only after another page was asked for.
            m_open = true;
        }
        if (m_handle != kInvalid) {
            iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        }
        return m_handle;
    }

    static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

private:
    void Close() {
        if (m_open && m_handle != kInvalid) {
            iconv_close(m_handle);
        }
        m_open = false;
        m_handle = kInvalid;
    }

    bool m_toWide;
    bool m_open = false;
    unsigned m_codePage = 0;
    iconv_t m_handle = kInvalid;
};

// The handle stays owned by the thread's Converter: callers must not close it, and a later call on
// this thread with another code page closes it. The Converter closes its last one when the thread
// ends.
iconv_t EncoderFor(unsigned codePage) {
    thread_local Converter encoder(false);
    return encoder.Get(codePage);
}

iconv_t DecoderFor(unsigned codePage) {
    thread_local Converter decoder(true);
    return decoder.Get(codePage);
}

std::string EncodeAscii(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        // wchar_t is signed on some platforms, so negative values are ruled out too before the
        // narrowing cast.
        out.push_back(ch >= 0 && ch < 0x80 ? static_cast<char>(ch) : kDefaultAnsiChar);
    }
    return out;
}

// Works byte by byte, so a two-byte character with both bytes above 0x7F becomes two replacement
// characters.
std::wstring DecodeAscii(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        out.push_back(value < 0x80 ? static_cast<wchar_t>(value) : kReplacementChar);
    }
    return out;
}

// Runs iconv over the whole input. On a unit it cannot convert, appends the replacement and
// skips skipBytes of input.
template <typename Out>
void RunIconv(iconv_t handle, const char* input, size_t inputLeft, size_t skipBytes,
              const Out& replacement, std::basic_string<Out>& out) {
    char buffer[4096];
    auto flush = [&](char* end) {
        const size_t bytes = static_cast<size_t>(end - buffer);
        out.append(reinterpret_cast<const Out*>(buffer), bytes / sizeof(Out));
    };
    auto* in = const_cast<char*>(input);
    while (inputLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t result = iconv(handle, &in, &inputLeft, &outPtr, &outLeft);
        // Saved at once, since the append in flush may allocate and change errno.
        const int error = errno;
        // Comes before the error check because iconv may have written good output before it
        // stopped.
        flush(outPtr);
        if (result != static_cast<size_t>(-1)) {
            continue;
        }
        // The buffer was full. The input pointer and inputLeft already stand past the converted
        // part, so the next round goes on from there with an empty buffer.
        if (error == E2BIG) {
            continue;
        }
        // EILSEQ (cannot convert) or EINVAL (incomplete at the end): replace and go on.
        out.push_back(replacement);
        // Encoding skips one whole wide character, which keeps the input on character bounds;
        // decoding skips one byte, so the byte after a bad one is tried as a new start. The
        // minimum covers a cut-off end shorter than skipBytes.
        const size_t skip = std::min(skipBytes, inputLeft);
        in += skip;
        inputLeft -= skip;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    // With no input but an output buffer, iconv writes the bytes that bring a stateful encoding
    // back to its initial state; without this call the end of such text could be missing.
    iconv(handle, nullptr, nullptr, &outPtr, &outLeft);
    flush(outPtr);
}

}  // namespace

void SetAnsiCodePage(unsigned codePage) {
    g_ansiCodePage.store(codePage);
}

unsigned GetAnsiCodePage() {
    return g_ansiCodePage.load();
}

bool IsCodePageSupported(unsigned codePage) {
    return EncoderFor(codePage) != Converter::kInvalid;
}

std::string WideToAnsi(std::wstring_view text) {
    return WideToCodePage(text, GetAnsiCodePage());
}

std::wstring AnsiToWide(std::string_view bytes) {
    return CodePageToWide(bytes, GetAnsiCodePage());
}

std::string WideToCodePage(std::wstring_view text, unsigned codePage) {
    if (codePage == 65001) {
        return WideToUtf8(text);
    }
    if (IsAsciiCompatible(codePage) && IsAscii(text)) {
        // Each character is below 0x80 here, so the narrowing copy loses nothing.
        return std::string(text.begin(), text.end());
    }
    const iconv_t handle = EncoderFor(codePage);
    if (handle == Converter::kInvalid) {
        return EncodeAscii(text);
    }
    std::string out;
    out.reserve(text.size() * 2);
    RunIconv(handle, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t),
             sizeof(wchar_t), kDefaultAnsiChar, out);
    return out;
}

std::wstring CodePageToWide(std::string_view bytes, unsigned codePage) {
    if (codePage == 65001) {
        return Utf8ToWide(bytes);
    }
    if (IsAsciiCompatible(codePage) && IsAscii(bytes)) {
        return std::wstring(bytes.begin(), bytes.end());
    }
    const iconv_t handle = DecoderFor(codePage);
    if (handle == Converter::kInvalid) {
        return DecodeAscii(bytes);
    }
    std::wstring out;
    out.reserve(bytes.size());
    RunIconv(handle, bytes.data(), bytes.size(), 1, kReplacementChar, out);
    return out;
}

std::string WideToUtf16Le(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&out](uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    for (wchar_t ch : text) {
        uint32_t code = static_cast<uint32_t>(ch);
        if (!IsUnicodeScalar(code)) {
            code = kReplacementChar;
        }
        if (code >= 0x10000) {
            // Example: 0x1F600 leaves 0xF600, whose top ten bits are 0x3D and low ten 0x200, so
            // the units are 0xD83D and 0xDE00.
            code -= 0x10000;
            put(0xD800 | (code >> 10));
            put(0xDC00 | (code & 0x3FF));
        } else {
            put(code);
        }
    }
    return out;
}

std::wstring Utf16LeToWide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size() / 2);
    const size_t units = bytes.size() / 2;
    auto unitAt = [&bytes](size_t index) {
        // The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the
        // higher bits.
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * index])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * index + 1])) << 8);
    };
    for (size_t i = 0; i < units; ++i) {
        const uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const uint32_t low = unitAt(i + 1);
            // A pair becomes one character: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. If the second unit is not a low surrogate, only the first is replaced and
            // the second is decoded on its own.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(
                    static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        out.push_back(unit >= 0xD800 && unit <= 0xDFFF ? kReplacementChar
                                                       : static_cast<wchar_t>(unit));
    }
    // A last byte without a partner cannot form a unit and still shows up as one replacement
    // character.
    if (bytes.size() % 2 != 0) {
        out.push_back(kReplacementChar);
    }
    return out;
}

// Only a mark at the start decides: UTF-8 or UTF-16 text without one is reported as Ansi.
TextEncoding DetectTextEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LeBom)) {
        return TextEncoding::Utf16Le;
    }
    if (bytes.starts_with(kUtf8Bom)) {
        return TextEncoding::Utf8Bom;
    }
    return TextEncoding::Ansi;
}

std::string_view ByteOrderMark(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16Le:
            return kUtf16LeBom;
        case TextEncoding::Utf8Bom:
            return kUtf8Bom;
        default:
            return {};
    }
}

std::wstring DecodeText(std::string_view bytes, TextEncoding encoding) {
    const std::string_view mark = ByteOrderMark(encoding);
    // For an encoding without a mark the view is empty, so the test holds and nothing is removed.
    if (bytes.starts_with(mark)) {
        bytes.remove_prefix(mark.size());
    }
    return DecodeBytes(bytes, encoding);
}

std::wstring DecodeBytes(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16Le:
            return Utf16LeToWide(bytes);
        case TextEncoding::Utf8Bom:
            return Utf8ToWide(bytes);
        default:
            return AnsiToWide(bytes);
    }
}

// Adds no mark to UTF-16 output; a caller that wants one takes it from ByteOrderMark.
std::string EncodeText(std::wstring_view text, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16Le:
            return WideToUtf16Le(text);
        case TextEncoding::Utf8Bom:
            return WideToUtf8(text);
        default:
            return WideToAnsi(text);
    }
}
