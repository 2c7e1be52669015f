/*
 * Pins the wide-character formatting and number parsing to what Windows' own runtime gives, even
 * where the host's sizes and spellings differ. Formatting is reached by two routes: WinFormat
 * receives typed arguments and can convert them to what the format asks for, while FormatVarArgs
 * goes through a C argument list, where the format alone decides how each value is read. The
 * remaining tests cover size limits, text to number and number to text. The tests share no state
 * and can run in any order.
 */
#include "platform/text/WinFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/text/CString.h"

namespace {

// Packs its arguments into a va_list for WinFormatV. No type information survives that trip, so a
// conversion must read the size the caller passed.
std::wstring FormatVarArgs(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = WinFormatV(format, args);
    va_end(args);
    return text;
}

TEST(WinFormat, TypedArgumentsFollowWindowsConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::wstring got;
        const wchar_t* expected;
    };
    // Narrow conversions keep the low bits: 5000000000 - 4294967296 = 705032704 for %ld, 70000 -
    // 65536 = 4464 for %hd and 300 - 256 = 44 for %hhu. In a wide format %s takes wide text and %S
    // narrow text.
    const Case cases[] = {
        {WinFormat(L"%d", 42), L"42"},
        {WinFormat(L"[%5d|%-5d|%05d]", 42, 42, -42), L"[   42|42   |-0042]"},
        {WinFormat(L"%+d % d %.3d %.0d", 5, 5, 7, 0), L"+5  5 007 "},
        {WinFormat(L"%u", -1), L"4294967295"},
        {WinFormat(L"%x %X %#x %#X %o %#o", 255, 255, 255, 255, 8, 8), L"ff FF 0xff 0XFF 10 010"},
        {WinFormat(L"%#x", 0), L"0"},
        {WinFormat(L"%ld", 5000000000LL), L"705032704"},  // long has 32 bits
        {WinFormat(L"%lld %I64d %I64u", 5000000000LL, -5000000000LL, 5000000000ULL),
         L"5000000000 -5000000000 5000000000"},
        {WinFormat(L"%hd %hhu", 70000, 300), L"4464 44"},
        {WinFormat(L"%f %0.2f %.2f", 1.5, 3.14159, 2.675), L"1.500000 3.14 2.67"},
        {WinFormat(L"%8.3f|%-8.1f|%08.2f", 3.14159, 2.0, -1.5), L"   3.142|2.0     |-0001.50"},
        {WinFormat(L"%e", 0.1), L"1.000000e-01"},
        {WinFormat(L"%e", 1.5f), L"1.500000e+00"},
        {WinFormat(L"%e", -0.0), L"-0.000000e+00"},
        {WinFormat(L"%e %E", 1e100, 12345.678), L"1.000000e+100 1.234568E+04"},
        {WinFormat(L"%e %f %e", inf, -inf, nan), L"inf -inf nan"},
        {WinFormat(L"%f %E", -nan, -nan), L"-nan(ind) -NAN(IND)"},
        {WinFormat(L"%g %g %g", 0.0001, 1e-5, 123456789.0), L"0.0001 1e-05 1.23457e+08"},
        {WinFormat(L"%a", 1.0), L"0x1.0000000000000p+0"},
        {WinFormat(L"%s|%S|%hs|%ls", L"wide", "narrow", "h", L"l"), L"wide|narrow|h|l"},
        {WinFormat(L"[%-6s|%6s|%.2s]", L"ab", L"ab", L"abc"), L"[ab    |    ab|ab]"},
        {WinFormat(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {WinFormat(L"%s", CString(L"cs")), L"cs"},
        {WinFormat(L"%S", "\xD6\xD0\xCE\xC4"), L"中文"},  // narrow text in code page 936
        {WinFormat(L"%c%c%C", L'中', L'A', 'b'), L"中Ab"},
        {WinFormat(L"100%% %*d|%-*d|%.*f", 4, 7, 3, 1, 2, 3.14159), L"100%    7|1  |3.14"},
        {WinFormat(L"%p", reinterpret_cast<void*>(0x1234)), L"0000000000001234"},
        {WinFormat(L"%d %f", 3.9, 2), L"3 2.000000"},  // typed arguments are converted
        {WinFormat(L"%d|%s|%f"), L"0||0.000000"},      // missing arguments
        {WinFormat(L"a%nb", nullptr), L"ab"},          // %n writes nothing
        {WinFormat(L"%y %"), L"%y %"},                 // unknown conversions copied
        {WinFormat(L"%5%"), L"%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(WinFormat, VariableArgumentsReadTheirWindowsSizes) {
    EXPECT_EQ(FormatVarArgs(L"%d %ld %lld %u", -1, -2L, 3LL, 4u), L"-1 -2 3 4");
    // An int passed for %ld: Windows' long is an int, so only its 32 bits count.
    EXPECT_EQ(FormatVarArgs(L"%ld|%lu", 7, 8u), L"7|8");
    EXPECT_EQ(FormatVarArgs(L"%s %S %c %e", L"w", "n", L'x', 0.1), L"w n x 1.000000e-01");
    // The cast comes before the shift because 1 << 40 does not fit an int. The result has bits
    // only above the low 32, so reading it as 32 bits would print 0.
    EXPECT_EQ(FormatVarArgs(L"%I64d %zu", static_cast<long long>(1) << 40, size_t{9}),
              L"1099511627776 9");
}

TEST(WinFormat, HugeWidthsAreClamped) {
    // The width stops at 1 << 20 = 1048576 characters, padding included. A precision has a much
    // lower limit, which keeps the second result under 1100 characters.
    EXPECT_EQ(WinFormat(L"%2000000000d", 1).size(), static_cast<size_t>(1 << 20));
    EXPECT_LT(WinFormat(L"%.2000000000f", 1.0).size(), 1100u);
}

TEST(WinFormat, WtoiAndWtofMatchWindows) {
    struct IntCase {
        const wchar_t* text;
        int expected;
    };
    // Parsing skips leading white space, takes one sign and stops at the first character that is
    // no decimal digit, so "0x10" gives 0 and "1e3" gives 1. Values out of range stick to the
    // nearest limit instead of wrapping.
    const IntCase ints[] = {
        {L"42", 42},
        {L"  -17x", -17},
        {L"+8", 8},
        {L"\t\n 5", 5},
        {L"abc", 0},
        {L"", 0},
        {L"-", 0},
        {L"- 5", 0},
        {L"1e3", 1},
        {L"0x10", 0},
        {L"2147483647", INT_MAX},
        {L"2147483648", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"99999999999", INT_MAX},
        {L"-99999999999", INT_MIN},
        {nullptr, 0},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(_wtoi(c.text), c.expected) << (c.text ? c.text : L"(null)");
    }
    EXPECT_EQ(_wtoi64(L"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(_wtoi64(L"99999999999999999999"), INT64_MAX);

    struct DoubleCase {
        const wchar_t* text;
        double expected;
    };
    // Unlike _wtoi, _wtof reads hexadecimal and exponents: "0x10" is 16 and "1e3" is 1000. A comma
    // ends the number, so "1,5" is 1.
    const DoubleCase doubles[] = {
        {L"1e3", 1000.0}, {L"0x10", 16.0},        {L"1,5", 1.0}, {L"  -2.5abc", -2.5},
        {L"abc", 0.0},    {L"1.000000e-01", 0.1}, {L".5", 0.5},  {L"+1.5E+2", 150.0},
        {L"1.5中", 1.5},  {nullptr, 0.0},
    };
    for (const DoubleCase& c : doubles) {
        EXPECT_DOUBLE_EQ(_wtof(c.text), c.expected) << (c.text ? c.text : L"(null)");
    }
    EXPECT_TRUE(std::isinf(_wtof(L"inf")) && _wtof(L"inf") > 0);
    EXPECT_TRUE(std::isinf(_wtof(L"-Infinity")) && _wtof(L"-Infinity") < 0);
    EXPECT_TRUE(std::isnan(_wtof(L"nan")));
    // The sign bit is checked because -0.0 == 0.0 holds, so a plain comparison would miss a lost
    // sign.
    EXPECT_TRUE(std::signbit(_wtof(L"-0")));
}

TEST(WinFormat, IntegersToTextInAnyRadix) {
    // Room for 64 binary digits, a sign and the terminator.
    wchar_t buffer[66];
    EXPECT_STREQ(_itow(255, buffer, 16), L"ff");
    // Only radix 10 writes a minus sign. In radix 16 the bits are shown as unsigned, so -1 gives
    // eight f's from 32 bits and sixteen from 64.
    EXPECT_STREQ(_itow(-1, buffer, 16), L"ffffffff");
    EXPECT_STREQ(_itow(-5, buffer, 10), L"-5");
    EXPECT_STREQ(_i64tow(-1, buffer, 16), L"ffffffffffffffff");
    EXPECT_STREQ(_i64tow(INT64_MIN, buffer, 10), L"-9223372036854775808");
    EXPECT_EQ(IntToText(5, 2), L"101");
    EXPECT_EQ(IntToText(35, 36), L"z");
    // Radix 1 has no digits to write with, so the result is empty.
    EXPECT_EQ(IntToText(5, 1), L"");
}

}  // namespace
