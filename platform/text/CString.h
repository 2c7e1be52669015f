#pragma once
// CString: the window layer's wide text string, a small value type over std::wstring with the
// operations the windows use (search, slicing, trimming, case, printf-style Format).
//
// Text converted from narrow strings (const char*) is read in the ANSI code page
// (platform/text/CodePage.h). Format follows Windows' wide printf rules
// (platform/text/WinFormat.h):
// "%s" takes a wide string, "%S" a narrow one; CString and std::wstring arguments are
// accepted wherever a wide string is expected.

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text/WinFormat.h"

class CString {
public:
    CString() = default;
    CString(const wchar_t* text) : m_str(text ? text : L"") {}
    CString(const wchar_t* text, int length);
    CString(const std::wstring& text) : m_str(text) {}
    CString(std::wstring&& text) : m_str(std::move(text)) {}
    CString(std::wstring_view text) : m_str(text) {}
    CString(wchar_t ch, int repeat = 1);
    // Narrow text in the ANSI code page.
    CString(const char* ansi);
    CString(std::nullptr_t) {}

    // Length in characters (wide code units).
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    // Character at index; an index outside the string gives L'\0'.
    wchar_t GetAt(int index) const;
    // Sets the character at index; an index outside the string is ignored.
    void SetAt(int index, wchar_t ch);
    wchar_t operator[](int index) const { return GetAt(index); }

    const wchar_t* GetString() const { return m_str.c_str(); }
    operator const wchar_t*() const { return m_str.c_str(); }
    const std::wstring& StdString() const { return m_str; }
    std::wstring_view View() const { return m_str; }

    // A writable buffer of at least minLength characters (plus the terminating zero). Call
    // ReleaseBuffer afterwards: with -1 the length becomes that of the zero-terminated text,
    // otherwise newLength (clamped to the buffer).
    wchar_t* GetBuffer(int minLength = 0);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString& operator=(const wchar_t* text);
    CString& operator=(const char* ansi);
    CString& operator=(wchar_t ch);
    CString& operator=(const std::wstring& text);
    CString& operator+=(const CString& text);
    CString& operator+=(const wchar_t* text);
    CString& operator+=(wchar_t ch);
    CString& operator+=(const char* ansi);
    void Append(const wchar_t* text, int length);
    void AppendChar(wchar_t ch) { m_str.push_back(ch); }

    // Code-unit comparison: negative, zero or positive like wcscmp.
    int Compare(const wchar_t* text) const;
    // Comparison ignoring letter case (ASCII, Latin-1, Greek and Cyrillic letters).
    int CompareNoCase(const wchar_t* text) const;

    // Sub-strings; counts and positions are clamped to the string.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    // The leading run of characters that are (SpanIncluding) or are not (SpanExcluding) in set.
    CString SpanIncluding(const wchar_t* set) const;
    CString SpanExcluding(const wchar_t* set) const;

    // Searches return the zero-based position, or -1 when not found.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* text, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* set) const;

    // Edits return the number of replacements / removals, or the new length.
    int Replace(wchar_t oldChar, wchar_t newChar);
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* text);
    int Delete(int index, int count = 1);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Trimming without arguments removes white space (space, tab, CR, LF, VT, FF).
    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* set);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* set);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* set);

    // The next token after position start, delimited by any character of delimiters; empty
    // tokens are skipped. start moves past the token, and becomes -1 when none is left (the
    // result is then empty).
    CString Tokenize(const wchar_t* delimiters, int& start) const;

    // printf-style formatting with Windows' wide rules (see platform/text/WinFormat.h).
    template <typename... Args>
    void Format(const wchar_t* format, const Args&... args) {
        m_str = WinFormatArgs(format, {FormatArg(args)...});
    }
    template <typename... Args>
    void AppendFormat(const wchar_t* format, const Args&... args) {
        m_str += WinFormatArgs(format, {FormatArg(args)...});
    }
    void FormatV(const wchar_t* format, va_list args);
    void AppendFormatV(const wchar_t* format, va_list args);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const wchar_t* b);
    friend CString operator+(const wchar_t* a, const CString& b);
    friend CString operator+(const CString& a, wchar_t b);
    friend CString operator+(wchar_t a, const CString& b);

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) {
        return a.m_str <=> b.m_str;
    }
    friend std::strong_ordering operator<=>(const CString& a, const wchar_t* b) {
        return a.m_str <=> std::wstring_view(b ? b : L"");
    }

private:
    std::wstring m_str;
};

// Lets a CString stand where printf-style formatting expects a wide string.
inline FormatArg::FormatArg(const CString& text) : FormatArg(text.GetString()) {}

template <>
struct std::hash<CString> {
    size_t operator()(const CString& text) const noexcept {
        return std::hash<std::wstring>{}(text.StdString());
    }
};

// The lower-case form of one character, as CompareNoCase folds it.
wchar_t FoldCase(wchar_t ch);
// The upper-case form of one character.
wchar_t UpperCase(wchar_t ch);
