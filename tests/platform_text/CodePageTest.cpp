/*
 * Checks the conversions between wide text and ANSI, UTF-8 and UTF-16 bytes, including damaged
 * input. What cannot be converted is replaced and the rest carries on: decoding puts in U+FFFD,
 * encoding to an ANSI page puts in a question mark. The ANSI code page is shared state, so tests
 * that switch it do so through a scope object, and the first test relies on finding the default.
 */
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <string>

#include "ScopedCodePage.h"

namespace {

const std::wstring kFFFD(1, kReplacementChar);

TEST(CodePage, ChineseRoundTripsThroughTheDefaultCodePage) {
    EXPECT_EQ(GetAnsiCodePage(), kDefaultAnsiCodePage);
    const std::wstring text = L"红光 Mark 中文测试";
    const std::string bytes = WideToAnsi(text);
    EXPECT_EQ(bytes, "\xBA\xEC\xB9\xE2 Mark \xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4");
    EXPECT_EQ(AnsiToWide(bytes), text);
}

TEST(CodePage, CharactersTheCodePageCannotHoldBecomeQuestionMarks) {
    // The literal is split because the hex escape would take the following b as another digit. The
    // emoji gives one question mark, not two.
    EXPECT_EQ(WideToAnsi(L"a\x0E01"
                         L"b\U0001F600c"),
              "a?b?c");  // Thai and an emoji in 936
    ScopedCodePage western(1252);
    EXPECT_EQ(WideToAnsi(L"café 中"), "caf\xE9 ?");
    EXPECT_EQ(AnsiToWide("caf\xE9"), L"café");
}

TEST(CodePage, DamagedBytesDecodeToReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::wstring expected;
    };
    // A damaged byte costs one replacement character and the byte after it is kept, as with the
    // space after 0x81. A zero byte is data, so that string is built with its length.
    const Case cases[] = {
        {"a\x81", L"a" + kFFFD},  // lead byte cut off at the end
        {"a\xFF"
         "b",
         L"a" + kFFFD + L"b"},              // never a valid byte in 936
        {"a\x81 b", L"a" + kFFFD + L" b"},  // lead byte without a valid trail byte
        {std::string("x\0y", 3), std::wstring(L"x\0y", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiToWide(c.bytes), c.expected);
    }
    // Every two-byte sequence decodes without failing.
    size_t decoded = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
            decoded += AnsiToWide(std::string_view(pair, 2)).size();
        }
    }
    // There are 256 * 256 = 65536 pairs. Each should give at least one character and two ASCII
    // bytes give two, so this is a lower bound.
    EXPECT_GE(decoded, 65536u);
}

TEST(CodePage, UnicodeEncodingsReplaceInvalidSequences) {
    EXPECT_EQ(Utf8ToWide("\xE4\xB8\xAD\xF0\x9F\x98\x80"), L"中\U0001F600");
    EXPECT_EQ(WideToUtf8(L"中\U0001F600"), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
    struct Case {
        std::string bytes;
        std::wstring expected;
    };
    // One U+FFFD stands for each bad byte, not for each sequence: the cut-off 0xE4 0xB8 gives two.
    const Case utf8[] = {
        {"\xC3", kFFFD},                                      // truncated
        {"\xE4\xB8", kFFFD + kFFFD},                          // truncated three-byte sequence
        {"\xC0\xAF", kFFFD + kFFFD},                          // overlong
        {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // surrogate
        {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // beyond U+10FFFF
    };
    for (const Case& c : utf8) {
        EXPECT_EQ(Utf8ToWide(c.bytes), c.expected);
    }
    // U+1F600 becomes the surrogate pair D83D DE00, stored low byte first as 3D D8 00 DE.
    EXPECT_EQ(WideToUtf16Le(L"A\U0001F600"), std::string("A\0\x3D\xD8\x00\xDE", 6));
    EXPECT_EQ(Utf16LeToWide(std::string("A\0\x3D\xD8\x00\xDE", 6)), L"A\U0001F600");
    EXPECT_EQ(Utf16LeToWide(std::string("\x3D\xD8"
                                        "A\0",
                                        4)),
              kFFFD + L"A");                                         // lone surrogate
    EXPECT_EQ(Utf16LeToWide(std::string("A\0B", 3)), L"A" + kFFFD);  // odd length
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(CodePage, ByteOrderMarksSelectTheEncoding) {
    const std::string utf16 = std::string(kUtf16LeBom) + WideToUtf16Le(L"[s]");
    EXPECT_EQ(DetectTextEncoding(utf16), TextEncoding::Utf16Le);
    // The mark is still in the bytes passed in, yet it is not part of the decoded text.
    EXPECT_EQ(DecodeText(utf16, TextEncoding::Utf16Le), L"[s]");
    EXPECT_EQ(DetectTextEncoding(std::string(kUtf8Bom) + "x"), TextEncoding::Utf8Bom);
    EXPECT_EQ(DetectTextEncoding("\xD6\xD0"), TextEncoding::Ansi);
    EXPECT_EQ(DecodeText("\xD6\xD0", TextEncoding::Ansi), L"中");
}

TEST(CodePage, UnsupportedCodePageConvertsAsAscii) {
    EXPECT_TRUE(IsCodePageSupported(936));
    EXPECT_FALSE(IsCodePageSupported(99999));
    ScopedCodePage unknown(99999);
    EXPECT_EQ(WideToAnsi(L"ab中"), "ab?");
    EXPECT_EQ(AnsiToWide("ab\xD6"), L"ab" + kFFFD);
}

}  // namespace
