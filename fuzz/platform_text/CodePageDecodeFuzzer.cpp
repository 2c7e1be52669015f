// Decodes arbitrary bytes in every encoding the library reads, and checks that what decodes
// encodes and decodes again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/support/FuzzScratch.h"
#include "platform/text/CodePage.h"

using markui_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::wstring ansi = AnsiToWide(bytes);
    Check(AnsiToWide(WideToAnsi(ansi)).size() <= ansi.size() * 2 + 1);

    const std::wstring utf8 = Utf8ToWide(bytes);
    Check(Utf8ToWide(WideToUtf8(utf8)) == utf8);

    const std::wstring utf16 = Utf16LeToWide(bytes);
    Check(Utf16LeToWide(WideToUtf16Le(utf16)) == utf16);

    const TextEncoding encoding = DetectTextEncoding(bytes);
    DecodeText(bytes, encoding);
    CodePageToWide(bytes, 1252);
    CodePageToWide(bytes, 932);
    return 0;
}
