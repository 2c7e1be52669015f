/*
 * Builds wide text from printf-style formats by Windows' rules and converts between numbers and
 * wide text. FormatWith copies literal characters and, at a "%", has ReadSpec parse the conversion
 * into a ConversionSpec, then passes that to the formatter for its kind, which takes its argument
 * from an ArgSource and appends to one output string. C variable arguments and typed FormatArgs
 * each have their own source, so both entry points share the parser and the formatters. Arguments
 * can be read only once and in format order: "*" width, "*" precision, then the value. The number
 * parsers further down stop at the first character that does not fit.
 */
#include "platform/text/WinFormat.h"

#include <locale.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <optional>

#include "platform/text/CodePage.h"

namespace {

// Widths and precisions beyond these are clamped so that a hostile format cannot ask for
// gigabytes of padding.
constexpr int kMaxWidth = 1 << 20;
constexpr int kMaxFloatPrecision = 1000;
// Windows prints %a with 13 hexadecimal digits unless told otherwise.
constexpr int kHexFloatPrecision = 13;

// Spellings with the same meaning are merged here: "ll", "q" and "I64" become LongLong; "z", "j",
// "t" and a bare "I" become SizeT; "I32" shares Long, because Windows' long has 32 bits.
enum class SizePrefix { None, Char, Short, Long, LongLong, SizeT, LongDouble, Wide };

// One parsed conversion. After ReadSpec the width lies between 0 and kMaxWidth, a negative "*"
// having been turned into leftAlign. A precision from "*" may still be as large as INT_MAX, so the
// number formatters clamp it themselves.
struct ConversionSpec {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;  // -1: not given
    SizePrefix size = SizePrefix::None;
    // Stays 0 when the format ends before a conversion character; FormatWith then copies the
    // unfinished text as it stands.
    wchar_t conversion = 0;
};

// Where the formatter takes its arguments from: C variable arguments or typed FormatArgs.
class ArgSource {
public:
    virtual ~ArgSource() = default;
    // A call to a Next method uses up one argument, so a formatter must call exactly one of them,
    // once. The size tells the variable-argument source which C type to read.
    virtual int64_t NextSigned(SizePrefix size) = 0;
    virtual uint64_t NextUnsigned(SizePrefix size) = 0;
    virtual double NextDouble(SizePrefix size) = 0;
    // A string argument; wide is set when it is wide text, narrow when it is narrow text; both
    // stay null for a null pointer.
    virtual void NextString(bool wantWide, const wchar_t*& wide, const char*& narrow) = 0;
    virtual const void* NextPointer() = 0;
    virtual int NextInt() = 0;
};

// Works on its own copy of the caller's va_list: the caller's list does not advance, and the
// caller still has to end it. Nothing checks the types, so the format must match what was passed.
class VaArgSource : public ArgSource {
public:
    explicit VaArgSource(va_list args) { va_copy(m_args, args); }
    ~VaArgSource() override { va_end(m_args); }

    int64_t NextSigned(SizePrefix size) override {
        switch (size) {
            case SizePrefix::LongLong:
                return va_arg(m_args, long long);
            case SizePrefix::SizeT:
                return va_arg(m_args, ptrdiff_t);
            case SizePrefix::Long:
                // Windows' long has 32 bits; taking the low half also mends an int passed
                // for %ld.
                return static_cast<int32_t>(va_arg(m_args, long));
            // char and short arguments are promoted to int in a variadic call, so they must be
            // read as int; NarrowSigned cuts them down afterwards.
            default:
                return va_arg(m_args, int);
        }
    }
    uint64_t NextUnsigned(SizePrefix size) override {
        switch (size) {
            case SizePrefix::LongLong:
                return va_arg(m_args, unsigned long long);
            case SizePrefix::SizeT:
                return va_arg(m_args, size_t);
            case SizePrefix::Long:
                return static_cast<uint32_t>(va_arg(m_args, unsigned long));
            default:
                return va_arg(m_args, unsigned int);
        }
    }
    double NextDouble(SizePrefix size) override {
        if (size == SizePrefix::LongDouble) {
            return static_cast<double>(va_arg(m_args, long double));
        }
        return va_arg(m_args, double);
    }
    void NextString(bool wantWide, const wchar_t*& wide, const char*& narrow) override {
        if (wantWide) {
            wide = va_arg(m_args, const wchar_t*);
        } else {
            narrow = va_arg(m_args, const char*);
        }
    }
    const void* NextPointer() override { return va_arg(m_args, const void*); }
    int NextInt() override { return va_arg(m_args, int); }

private:
    va_list m_args;
};

// Walks an argument array it does not own, which must outlive it. Once the arguments run out,
// numbers read as 0, strings as empty and pointers as null, so a format with too many conversions
// does not read past the end.
class TypedArgSource : public ArgSource {
public:
    TypedArgSource(const FormatArg* begin, const FormatArg* end) : m_next(begin), m_end(end) {}

    int64_t NextSigned(SizePrefix) override {
        const FormatArg* arg = Next();
        return arg ? arg->AsSigned() : 0;
    }
    uint64_t NextUnsigned(SizePrefix) override {
        const FormatArg* arg = Next();
        return arg ? arg->AsUnsigned() : 0;
    }
    double NextDouble(SizePrefix) override {
        const FormatArg* arg = Next();
        return arg ? arg->AsDouble() : 0.0;
    }
    void NextString(bool, const wchar_t*& wide, const char*& narrow) override {
        // A typed argument knows its own width, whatever the conversion asked for.
        const FormatArg* arg = Next();
        if (!arg) {
            wide = L"";
            return;
        }
        if (arg->kind() == FormatArg::Kind::Wide) {
            wide = arg->AsWide();
        } else if (arg->kind() == FormatArg::Kind::Narrow) {
            narrow = arg->AsNarrow();
        } else if (arg->kind() == FormatArg::Kind::Pointer && arg->AsPointer() == nullptr) {
            // Leaving both pointers null makes FormatString print "(null)", as for a null string.
            wide = nullptr;
        } else {
            // A number or a non-null untyped pointer gives empty text for %s; its value is not
            // followed as an address.
            wide = L"";
        }
    }
    const void* NextPointer() override {
        const FormatArg* arg = Next();
        return arg ? arg->AsPointer() : nullptr;
    }
    int NextInt() override { return static_cast<int>(NextSigned(SizePrefix::None)); }

private:
    const FormatArg* Next() { return m_next == m_end ? nullptr : m_next++; }

    const FormatArg* m_next;
    const FormatArg* m_end;
};

// Cuts the value to the size the conversion names, 32 bits unless a prefix says otherwise. Typed
// arguments arrive with 64 bits whatever the format says, so this is where %hhd turns 300 into 44
// (300 - 256).
int64_t NarrowSigned(int64_t value, SizePrefix size) {
    switch (size) {
        case SizePrefix::Char:
            return static_cast<signed char>(value);
        case SizePrefix::Short:
            return static_cast<short>(value);
        case SizePrefix::LongLong:
        case SizePrefix::SizeT:
            return value;
        default:
            return static_cast<int32_t>(value);
    }
}

// The unsigned counterpart: a typed -1 arrives as 64 one bits and prints as 4294967295 with %u, as
// ff with %hhx, and keeps all 64 bits with %I64u.
uint64_t NarrowUnsigned(uint64_t value, SizePrefix size) {
    switch (size) {
        case SizePrefix::Char:
            return static_cast<unsigned char>(value);
        case SizePrefix::Short:
            return static_cast<unsigned short>(value);
        case SizePrefix::LongLong:
        case SizePrefix::SizeT:
            return value;
        default:
            return static_cast<uint32_t>(value);
    }
}

// A zero or negative count adds nothing, so callers may pass width minus length without checking
// it.
void Pad(std::wstring& out, int count, wchar_t fill) {
    if (count > 0) {
        out.append(static_cast<size_t>(count), fill);
    }
}

// Writes prefix and body into out, padded to the field's width. Zero padding goes between the
// prefix (sign, "0x") and the body.
void EmitPadded(std::wstring& out, const ConversionSpec& field, std::wstring_view prefix,
                std::wstring_view body, bool zeroPadAllowed) {
    // Left alignment wins over zero padding, and contents longer than the width are not cut. With
    // width 6, prefix "-" and body "42", padding is 3: "-42" plus three blanks when left-aligned,
    // "-00042" with zeros, otherwise three blanks and then "-42".
    const int length = static_cast<int>(prefix.size() + body.size());
    const int padding = field.width - length;
    if (field.leftAlign) {
        out += prefix;
        out += body;
        Pad(out, padding, L' ');
    } else if (field.zeroPad && zeroPadAllowed) {
        out += prefix;
        Pad(out, padding, L'0');
        out += body;
    } else {
        Pad(out, padding, L' ');
        out += prefix;
        out += body;
    }
}

std::wstring Digits(uint64_t value, unsigned radix, bool upper) {
    const wchar_t* digitSet = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring digits;
    // The loop runs at least once, so 0 gives "0". Digits come out lowest first, hence the
    // reversal below.
    do {
        digits.push_back(digitSet[value % radix]);
        value /= radix;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Builds the body (digits, then precision zeros) apart from the prefix (sign, "0x"), so that
// EmitPadded can put zero padding between them. For "%+.3d" and 5 the digits "5" grow to "005",
// the prefix is "+", and the result is "+005".
void FormatInteger(std::wstring& out, const ConversionSpec& field, ArgSource& args) {
    const wchar_t conv = field.conversion;
    const bool isSigned = conv == L'd' || conv == L'i';
    bool negative = false;
    uint64_t magnitude = 0;
    if (isSigned) {
        const int64_t value = NarrowSigned(args.NextSigned(field.size), field.size);
        negative = value < 0;
        // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 2^63 does not
        // fit in int64_t.
        magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    } else {
        magnitude = NarrowUnsigned(args.NextUnsigned(field.size), field.size);
    }
    const unsigned radix = conv == L'o' ? 8 : (conv == L'x' || conv == L'X') ? 16 : 10;
    // An explicit precision of 0 prints the value 0 as no digits at all; the field is still padded
    // to its width.
    std::wstring body =
        (field.precision == 0 && magnitude == 0) ? L"" : Digits(magnitude, radix, conv == L'X');
    // A precision that was not given stays -1 here and adds no zeros.
    const int precision = std::min(field.precision, kMaxWidth);
    if (precision > static_cast<int>(body.size())) {
        body.insert(0, static_cast<size_t>(precision) - body.size(), L'0');
    }
    std::wstring prefix;
    if (negative) {
        prefix = L"-";
    } else if (isSigned && field.plus) {
        prefix = L"+";
    } else if (isSigned && field.space) {
        prefix = L" ";
    }
    // This must follow the precision zeros: octal gets a leading 0 only if none is there yet. 8
    // prints as "010" with "%#o", and also with "%#.3o", where the precision has already supplied
    // the zero.
    if (field.alternate && magnitude != 0) {
        if (radix == 16) {
            prefix += conv == L'X' ? L"0X" : L"0x";
        } else if (radix == 8 && (body.empty() || body[0] != L'0')) {
            body.insert(0, 1, L'0');
        }
    }
    // Giving a precision switches the 0 flag off: "%05.3d" with 7 gives two blanks and "007", not
    // "00007".
    EmitPadded(out, field, prefix, body, field.precision < 0);
}

// Writes Windows' NaN texts, chosen by the sign bit alone; an upper-case conversion such as %E
// gives upper-case text. The 0 flag is ignored, so a wide field is filled with blanks.
void FormatNan(std::wstring& out, const ConversionSpec& field, double value) {
    const bool upper = std::iswupper(static_cast<wint_t>(field.conversion)) != 0;
    std::wstring text;
    if (std::signbit(value)) {
        text = upper ? L"-NAN(IND)" : L"-nan(ind)";
    } else {
        text = field.plus ? L"+" : field.space ? L" " : L"";
        text += upper ? L"NAN" : L"nan";
    }
    EmitPadded(out, field, L"", text, false);
}

void FormatFloat(std::wstring& out, const ConversionSpec& field, ArgSource& args) {
    const double value = args.NextDouble(field.size);
    if (std::isnan(value)) {
        FormatNan(out, field, value);
        return;
    }
    // A missing precision passes through as -1. It is then left out of the rebuilt conversion, so
    // the C library applies its own default, except for %a, which gets its digits set here.
    int precision = std::min(field.precision, kMaxFloatPrecision);
    if (precision < 0 && (field.conversion == L'a' || field.conversion == L'A')) {
        precision = kHexFloatPrecision;
    }
    // The C library writes finite values and infinities exactly as Windows does (two-digit
    // exponents at least); only the layout of the conversion is rebuilt here.
    std::string narrowSpec = "%";
    if (field.leftAlign)
        narrowSpec += '-';
    if (field.plus)
        narrowSpec += '+';
    if (field.space)
        narrowSpec += ' ';
    if (field.zeroPad)
        narrowSpec += '0';
    if (field.alternate)
        narrowSpec += '#';
    // The width is written even when it is 0. After the flags snprintf reads that as a 0 flag
    // without a width, which pads nothing, so "%0.2f" prints the same as "%.2f".
    narrowSpec += std::to_string(field.width);
    if (precision >= 0) {
        narrowSpec += '.' + std::to_string(precision);
    }
    // The cast loses nothing, since FormatWith sends only ASCII letters here. No "L" is needed
    // either, because the value is already a double.
    narrowSpec += static_cast<char>(field.conversion);
    // The first call only measures. The second writes into a buffer with one extra character for
    // the terminator, which the resize then drops.
    const int length = std::snprintf(nullptr, 0, narrowSpec.c_str(), value);
    if (length <= 0) {
        return;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), narrowSpec.c_str(), value);
    text.resize(static_cast<size_t>(length));
    out.append(text.begin(), text.end());
}

void FormatString(std::wstring& out, const ConversionSpec& field, ArgSource& args) {
    // In a wide format %s is wide and %S narrow; h forces narrow, l and w force wide.
    bool wantWide = field.conversion == L's';
    if (field.size == SizePrefix::Short)
        wantWide = false;
    if (field.size == SizePrefix::Long || field.size == SizePrefix::Wide)
        wantWide = true;
    const wchar_t* wide = nullptr;
    const char* narrow = nullptr;
    args.NextString(wantWide, wide, narrow);
    std::wstring text;
    if (wide) {
        text = wide;
    } else if (narrow) {
        text = AnsiToWide(narrow);
    } else {
        text = L"(null)";
    }
    // Precision counts wide characters after any conversion from narrow text, not bytes. It cuts
    // the null text too: "%.3s" with a null pointer prints "(nu".
    if (field.precision >= 0 && static_cast<size_t>(field.precision) < text.size()) {
        text.resize(static_cast<size_t>(field.precision));
    }
    // Strings and characters obey the 0 flag as well: "%05s" with "ab" gives "000ab".
    EmitPadded(out, field, L"", text, true);
}

// Picks wide or narrow by the same prefixes as FormatString, but ignores the precision. The
// character 0 is appended as a real character, so the result can contain zeros before its end.
void FormatChar(std::wstring& out, const ConversionSpec& field, ArgSource& args) {
    bool wantWide = field.conversion == L'c';
    if (field.size == SizePrefix::Short)
        wantWide = false;
    if (field.size == SizePrefix::Long || field.size == SizePrefix::Wide)
        wantWide = true;
    const int value = args.NextInt();
    std::wstring text;
    if (wantWide) {
        text.push_back(static_cast<wchar_t>(value));
    } else {
        // Only the low byte of the argument counts: 0x141 is converted as 0x41, "A".
        const char byte = static_cast<char>(value);
        text = AnsiToWide(std::string_view(&byte, 1));
    }
    EmitPadded(out, field, L"", text, true);
}

// Prints 16 upper-case digits without "0x", as 64-bit Windows does: 0x1234 becomes
// 0000000000001234 and null becomes 16 zeros. Precision and the 0 flag have no effect.
void FormatPointer(std::wstring& out, const ConversionSpec& field, ArgSource& args) {
    const auto value = reinterpret_cast<uintptr_t>(args.NextPointer());
    std::wstring body = Digits(value, 16, true);
    body.insert(0, 16 - std::min<size_t>(16, body.size()), L'0');
    EmitPadded(out, field, L"", body, false);
}

// Reads a width or precision: digits, or "*" from the arguments; nothing when neither is there.
std::optional<int> ReadCount(const wchar_t*& p, ArgSource& args) {
    if (*p == L'*') {
        ++p;
        // Passed on with its sign and full size; ReadSpec decides what a negative number means.
        return args.NextInt();
    }
    if (*p < L'0' || *p > L'9') {
        return std::nullopt;
    }
    // Clamping at each digit keeps the product small, so a digit run of any length cannot
    // overflow, while all its digits are still skipped.
    int64_t value = 0;
    while (*p >= L'0' && *p <= L'9') {
        value = std::min<int64_t>(value * 10 + (*p - L'0'), kMaxWidth);
        ++p;
    }
    return static_cast<int>(value);
}

// Moves p past the prefix it recognises, longest spelling first, and leaves p alone when there is
// none.
SizePrefix ReadSizePrefix(const wchar_t*& p) {
    switch (*p) {
        case L'h':
            ++p;
            if (*p == L'h') {
                ++p;
                return SizePrefix::Char;
            }
            return SizePrefix::Short;
        case L'l':
            ++p;
            if (*p == L'l') {
                ++p;
                return SizePrefix::LongLong;
            }
            return SizePrefix::Long;
        case L'L':
            ++p;
            return SizePrefix::LongDouble;
        case L'q':
            ++p;
            return SizePrefix::LongLong;
        case L'w':
            ++p;
            return SizePrefix::Wide;
        case L'z':
        case L'j':
        case L't':
            ++p;
            return SizePrefix::SizeT;
        case L'I':
            // The tests run left to right and stop at the first mismatch, so p[2] is not read when
            // the format ends at p[1].
            if (p[1] == L'6' && p[2] == L'4') {
                p += 3;
                return SizePrefix::LongLong;
            }
            if (p[1] == L'3' && p[2] == L'2') {
                p += 3;
                return SizePrefix::Long;
            }
            ++p;
            return SizePrefix::SizeT;
        default:
            return SizePrefix::None;
    }
}

// Parses one conversion after its "%"; p is left after the conversion character.
ConversionSpec ReadSpec(const wchar_t*& p, ArgSource& args) {
    ConversionSpec field;
    // Flags may come in any order and repeat. A 0 here is always a flag, so in "%08d" the width
    // that follows is 8.
    for (;; ++p) {
        if (*p == L'-') {
            field.leftAlign = true;
        } else if (*p == L'+') {
            field.plus = true;
        } else if (*p == L' ') {
            field.space = true;
        } else if (*p == L'0') {
            field.zeroPad = true;
        } else if (*p == L'#') {
            field.alternate = true;
        } else {
            break;
        }
    }
    // The width must be read before the precision, because each may take a "*" argument and the
    // caller passes them in that order.
    if (const std::optional<int> width = ReadCount(p, args)) {
        if (*width < 0) {
            field.leftAlign = true;  // a negative "*" width means left alignment
        }
        // The absolute value is taken in 64 bits because that of INT_MIN does not fit in an int.
        field.width = static_cast<int>(std::min<int64_t>(std::abs(int64_t{*width}), kMaxWidth));
    }
    if (*p == L'.') {
        ++p;
        // "." alone is precision 0; a negative "*" precision counts as none given.
        const std::optional<int> precision = ReadCount(p, args);
        field.precision = precision ? std::max(*precision, -1) : 0;
    }
    field.size = ReadSizePrefix(p);
    field.conversion = *p;
    // The terminator is not stepped over, so the loop in FormatWith still finds it and ends.
    if (*p != 0) {
        ++p;
    }
    return field;
}

std::wstring FormatWith(const wchar_t* format, ArgSource& args) {
    std::wstring out;
    if (!format) {
        return out;
    }
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out.push_back(*p++);
            continue;
        }
        // Remembers the "%" so that a conversion nobody handles can be copied out unchanged.
        const wchar_t* start = p++;
        if (*p == L'%') {
            out.push_back(L'%');
            ++p;
            continue;
        }
        const ConversionSpec field = ReadSpec(p, args);
        switch (field.conversion) {
            case L'd':
            case L'i':
            case L'u':
            case L'x':
            case L'X':
            case L'o':
                FormatInteger(out, field, args);
                break;
            case L'f':
            case L'F':
            case L'e':
            case L'E':
            case L'g':
            case L'G':
            case L'a':
            case L'A':
                FormatFloat(out, field, args);
                break;
            case L's':
            case L'S':
                FormatString(out, field, args);
                break;
            case L'c':
            case L'C':
                FormatChar(out, field, args);
                break;
            case L'p':
                FormatPointer(out, field, args);
                break;
            case L'n':
                // The pointer is still taken from the arguments, so that the conversions after it
                // read their own.
                args.NextPointer();  // never written through: a classic format attack
                break;
            case L'%':
                out.push_back(L'%');  // "%5%" and the like
                break;
            default:
                // Unknown or unfinished conversions appear literally: "%5y" stays "%5y", and
                // "100%" keeps its final "%".
                out.append(start, p);
                break;
        }
    }
    return out;
}

// Tests fixed ASCII codes (blank, and tab to carriage return) rather than iswspace, so parsing
// does not depend on the locale.
bool IsBlank(wchar_t ch) {
    return ch == L' ' || (ch >= L'\t' && ch <= L'\r');
}

// Leading blanks, sign and decimal digits, saturated at [minimum, maximum].
int64_t ParseDecimal(const wchar_t* text, int64_t minimum, int64_t maximum) {
    if (!text) {
        return 0;
    }
    while (IsBlank(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == L'-' || *text == L'+') {
        negative = *text == L'-';
        ++text;
    }
    // Accumulate as a negative number, whose range reaches the minimum.
    int64_t value = 0;
    bool overflow = false;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        const int digit = *text - L'0';
        // Checks whether value * 10 - digit would fall below minimum without computing it. For
        // INT_MIN and value -214748364, digit 8 gives the bound -214748364 and passes, reaching
        // exactly -2147483648; digit 9 gives -214748363, so the number overflows.
        if (overflow || value < (minimum + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow) {
        return negative ? minimum : maximum;
    }
    if (negative) {
        return value;
    }
    // The negative range reaches one further than the positive one: "2147483648" accumulates
    // without overflow but has to become 2147483647. Comparing first also avoids negating
    // INT64_MIN.
    return value < -maximum ? maximum : -value;
}

// Created once, on first use, and kept for the life of the process. It is handed to strtod_l
// directly, so the process locale stays untouched.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

std::wstring UnsignedToText(uint64_t magnitude, bool negative, int radix) {
    // Keeps the division away from 0 and the index inside the 36 digits; a radix out of range
    // gives empty text.
    if (radix < 2 || radix > 36) {
        return L"";
    }
    const wchar_t* digitSet = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring text;
    do {
        text.push_back(digitSet[magnitude % static_cast<unsigned>(radix)]);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    if (negative) {
        // The sign goes last because the text is still backwards: -42 is "24-" before the
        // reversal.
        text.push_back(L'-');
    }
    std::reverse(text.begin(), text.end());
    return text;
}

// The buffer's size is not known here, so the caller must provide room for the text and its
// terminator: up to 65 characters for a 64-bit value in radix 2, 21 in radix 10. A null buffer is
// returned as null with nothing written.
wchar_t* CopyOut(const std::wstring& text, wchar_t* buffer) {
    if (buffer) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
    }
    return buffer;
}

}  // namespace

int64_t FormatArg::AsSigned() const {
    switch (m_kind) {
        case Kind::Signed:
            return m_signed;
        case Kind::Unsigned:
            // Keeps the bit pattern, so AsUnsigned gets the original value back even above
            // INT64_MAX.
            return static_cast<int64_t>(m_unsigned);
        case Kind::Double:
            // Out-of-range doubles have no integer value; clamp instead of invoking UB.
            if (std::isnan(m_double))
                return 0;
            // The constant is 2^63, the first double above INT64_MAX, so it must itself be
            // clamped; hence ">=".
            if (m_double >= 9.2233720368547758e18)
                return INT64_MAX;
            if (m_double <= -9.2233720368547758e18)
                return INT64_MIN;
            // Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
            return static_cast<int64_t>(m_double);
        case Kind::Pointer:
            return static_cast<int64_t>(reinterpret_cast<uintptr_t>(m_pointer));
        default:
            return 0;
    }
}

// Negative values wrap, -1 becoming 2^64 - 1; NarrowUnsigned later cuts that to the size the
// conversion names.
uint64_t FormatArg::AsUnsigned() const {
    return static_cast<uint64_t>(AsSigned());
}

double FormatArg::AsDouble() const {
    switch (m_kind) {
        case Kind::Double:
            return m_double;
        case Kind::Signed:
            return static_cast<double>(m_signed);
        case Kind::Unsigned:
            return static_cast<double>(m_unsigned);
        default:
            return 0.0;
    }
}

const void* FormatArg::AsPointer() const {
    switch (m_kind) {
        case Kind::Pointer:
            return m_pointer;
        case Kind::Wide:
            return m_wide;
        case Kind::Narrow:
            return m_narrow;
        default:
            // A number given for %p is treated as the address itself, so 255 prints as
            // 00000000000000FF.
            return reinterpret_cast<const void*>(static_cast<uintptr_t>(AsSigned()));
    }
}

std::wstring WinFormatArgs(const wchar_t* format, std::initializer_list<FormatArg> args) {
    TypedArgSource source(args.begin(), args.end());
    return FormatWith(format, source);
}

std::wstring WinFormatV(const wchar_t* format, va_list args) {
    VaArgSource source(args);
    return FormatWith(format, source);
}

// Saturates instead of wrapping: "99999999999" gives 2147483647. "12ab" gives 12, and null or text
// without digits gives 0.
int _wtoi(const wchar_t* text) {
    return static_cast<int>(ParseDecimal(text, INT_MIN, INT_MAX));
}

// Uses the 32-bit limits even where long has 64 bits, to match Windows' long.
long _wtol(const wchar_t* text) {
    return static_cast<long>(ParseDecimal(text, INT_MIN, INT_MAX));
}

int64_t _wtoi64(const wchar_t* text) {
    return ParseDecimal(text, INT64_MIN, INT64_MAX);
}

double _wtof(const wchar_t* text) {
    if (!text) {
        return 0.0;
    }
    // Every character a number can hold is ASCII: convert the ASCII prefix and let the C
    // library parse it in the "C" locale, whatever the process locale is. Stored numbers are
    // short and need no heap copy.
    size_t length = 0;
    // Testing for greater than 0 ends the copy at the terminator, and also at negative values
    // where wchar_t is signed.
    while (text[length] > 0 && text[length] < 0x80) {
        ++length;
    }
    char shortCopy[64];
    std::string longCopy;
    char* ascii = shortCopy;
    // The comparison leaves room for the terminator: 63 characters still fit in shortCopy, 64 go
    // to the heap.
    if (length >= sizeof shortCopy) {
        longCopy.resize(length + 1);
        ascii = longCopy.data();
    }
    for (size_t i = 0; i < length; ++i) {
        ascii[i] = static_cast<char>(text[i]);
    }
    ascii[length] = '\0';
    return strtod_l(ascii, nullptr, CLocale());
}

std::wstring IntToText(int64_t value, int radix) {
    // Only radix 10 writes a minus sign; in radix 16, -1 becomes its 64-bit pattern, sixteen "f"s.
    const bool negative = value < 0 && radix == 10;
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return UnsignedToText(magnitude, negative, radix);
}

wchar_t* _itow(int value, wchar_t* buffer, int radix) {
    // Outside radix 10 a negative int is written as its 32-bit pattern.
    if (radix == 10) {
        return CopyOut(IntToText(value, radix), buffer);
    }
    // The cast to 32 bits has to come before the widening to 64; otherwise -1 in radix 16 would
    // give sixteen "f"s instead of eight.
    return CopyOut(UnsignedToText(static_cast<uint32_t>(value), false, radix), buffer);
}

wchar_t* _i64tow(int64_t value, wchar_t* buffer, int radix) {
    return CopyOut(IntToText(value, radix), buffer);
}
