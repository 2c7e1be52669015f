#pragma once
// printf-style formatting and number parsing with Windows' rules for wide text.
//
// Formats: in a wide format "%s" and "%ls" take a wide string, "%S" and "%hs" a narrow string
// (read in the ANSI code page); "%c" a wide character, "%C" / "%hc" a narrow one. Integers:
// %d %i %u %x %X %o with the size prefixes h, hh, l (32 bits, as on Windows), ll, I64, I32, I,
// z, j, t. Floating point: %f %F %e %E %g %G %a %A with two-digit exponents ("1.000000e-01"),
// "inf" and "nan" ("-nan(ind)" for a negative NaN). %p prints 16 upper-case hex digits. Flags
// "-+ 0#", width and precision (also "*"). A null string prints "(null)". "%n" is refused and
// prints nothing; an unknown conversion is copied to the output as written. A missing argument
// reads as zero or as an empty string, never as stray memory.

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

// One argument of the typed formatting functions: an integer, a floating-point number, a wide
// or narrow string, or a pointer.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Double, Wide, Narrow, Pointer };

    template <typename T>
    requires(std::is_integral_v<T>&& std::is_signed_v<T>) FormatArg(T value)
        : m_kind(Kind::Signed), m_signed(value) {}
    template <typename T>
    requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
        FormatArg(T value)
        : m_kind(Kind::Unsigned), m_unsigned(value) {}
    FormatArg(bool value) : m_kind(Kind::Signed), m_signed(value ? 1 : 0) {}
    template <typename T>
    requires(std::is_enum_v<T>) FormatArg(T value)
        : FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}
    FormatArg(double value) : m_kind(Kind::Double), m_double(value) {}
    FormatArg(float value) : m_kind(Kind::Double), m_double(value) {}
    FormatArg(long double value) : m_kind(Kind::Double), m_double(static_cast<double>(value)) {}
    FormatArg(const wchar_t* text) : m_kind(Kind::Wide), m_wide(text) {}
    FormatArg(wchar_t* text) : m_kind(Kind::Wide), m_wide(text) {}
    FormatArg(const std::wstring& text) : m_kind(Kind::Wide), m_wide(text.c_str()) {}
    FormatArg(const char* text) : m_kind(Kind::Narrow), m_narrow(text) {}
    FormatArg(char* text) : m_kind(Kind::Narrow), m_narrow(text) {}
    FormatArg(const std::string& text) : m_kind(Kind::Narrow), m_narrow(text.c_str()) {}
    FormatArg(const CString& text);  // defined in platform/text/CString.h
    FormatArg(std::nullptr_t) : m_kind(Kind::Pointer), m_pointer(nullptr) {}
    template <typename T>
    FormatArg(T* pointer) requires(!std::is_same_v<std::remove_cv_t<T>, wchar_t> &&
                                   !std::is_same_v<std::remove_cv_t<T>, char>)
        : m_kind(Kind::Pointer), m_pointer(pointer) {}

    Kind kind() const { return m_kind; }
    int64_t AsSigned() const;
    uint64_t AsUnsigned() const;
    double AsDouble() const;
    // Wide / narrow text; null when the argument is not a string of that width.
    const wchar_t* AsWide() const { return m_kind == Kind::Wide ? m_wide : nullptr; }
    const char* AsNarrow() const { return m_kind == Kind::Narrow ? m_narrow : nullptr; }
    const void* AsPointer() const;

private:
    Kind m_kind;
    union {
        int64_t m_signed;
        uint64_t m_unsigned;
        double m_double;
        const wchar_t* m_wide;
        const char* m_narrow;
        const void* m_pointer;
    };
};

// Formats typed arguments. Arguments of the wrong kind for a conversion are converted (a
// double printed with %d is truncated; a number printed with %s prints as empty text).
std::wstring WinFormatArgs(const wchar_t* format, std::initializer_list<FormatArg> args);

template <typename... Args>
std::wstring WinFormat(const wchar_t* format, const Args&... args) {
    return WinFormatArgs(format, {FormatArg(args)...});
}

// Formats C variable arguments, as vswprintf does on Windows. The caller's arguments must
// match the conversions (a CString must be passed as GetString()).
std::wstring WinFormatV(const wchar_t* format, va_list args);

// Text to number, as Windows' wide C library converts it.
// _wtoi / _wtol: leading white space, optional sign, decimal digits up to the first other
// character; no digits gives 0; out of range saturates at INT_MAX / INT_MIN.
int _wtoi(const wchar_t* text);
long _wtol(const wchar_t* text);
// _wtoi64: as _wtoi with 64-bit saturation.
int64_t _wtoi64(const wchar_t* text);
// _wtof: as wcstod in the "C" locale ("1e3" 1000, "0x10" 16, "inf", "1,5" 1); no number gives 0.
double _wtof(const wchar_t* text);

inline int _ttoi(const wchar_t* text) {
    return _wtoi(text);
}
inline double _tstof(const wchar_t* text) {
    return _wtof(text);
}
inline double _ttof(const wchar_t* text) {
    return _wtof(text);
}

// Number to text in a radix from 2 to 36 (lower-case digits, a minus sign only in radix 10),
// as _itow and _i64tow write it.
std::wstring IntToText(int64_t value, int radix = 10);
// The same into a caller's buffer of at least 66 characters; returns buffer.
wchar_t* _itow(int value, wchar_t* buffer, int radix);
wchar_t* _i64tow(int64_t value, wchar_t* buffer, int radix);
