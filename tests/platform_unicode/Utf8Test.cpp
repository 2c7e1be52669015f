#include <gtest/gtest.h>

#include <string>

#include "platform/unicode/Utf8.h"

namespace {

const std::wstring kFFFD(1, kReplacementChar);

// The lenient and the strict decoder share one notion of a valid sequence: where the lenient
// one writes U+FFFD, the strict one stops, holding what came before.
TEST(Utf8, BothDecodersRefuseTheSameSequences) {
    struct Case {
        std::string bytes;
        std::wstring lenient;
        std::wstring strictPrefix;  // what the strict decoder holds when it refuses
    };
    const Case cases[] = {
        {"a\xC3", L"a" + kFFFD, L"a"},                                     // cut off
        {"a\x80z", L"a" + kFFFD + L"z", L"a"},                             // stray continuation
        {"\xC0\xAF", kFFFD + kFFFD, L""},                                  // overlong
        {"\xE0\x80\x80", kFFFD + kFFFD + kFFFD, L""},                      // overlong, three bytes
        {"x\xED\xA0\x80", L"x" + kFFFD + kFFFD + kFFFD, L"x"},             // encoded surrogate
        {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD, L""},          // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", std::wstring(5, kReplacementChar), L""},  // five-byte form
        {"\xC3(", kFFFD + L"(", L""},                                      // missing continuation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Utf8ToWide(c.bytes), c.lenient);
        std::wstring strict = L"old";
        EXPECT_FALSE(Utf8ToWideStrict(c.bytes, strict));
        EXPECT_EQ(strict, c.strictPrefix);
    }
}

// Whatever wide text holds, its UTF-8 reads back strictly: a value that is no Unicode scalar
// is written as U+FFFD instead of bytes no reader accepts.
TEST(Utf8, EncodedTextAlwaysReadsBackStrictly) {
    const std::wstring valid = L"A\u00e9\u4e2d\U0001F600\u007f\u0080\u07ff\u0800\uffff";
    std::wstring back;
    ASSERT_TRUE(Utf8ToWideStrict(WideToUtf8(valid), back));
    EXPECT_EQ(back, valid);
    EXPECT_EQ(Utf8ToWide(WideToUtf8(valid)), valid);

    const std::wstring invalid = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                                  static_cast<wchar_t>(0x110000), L'z'};
    const std::string bytes = WideToUtf8(invalid);
    EXPECT_EQ(bytes, "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
    ASSERT_TRUE(Utf8ToWideStrict(bytes, back));
    EXPECT_EQ(back, L"a" + kFFFD + kFFFD + kFFFD + L"z");
}

}  // namespace
