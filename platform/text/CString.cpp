/*
 * Implements the wide string's searching, slicing, editing, trimming and tokenizing on one
 * std::wstring, m_str. Positions and counts arrive as int; slicing and editing pass them through
 * Clamp, so an out-of-range value is pulled to the nearest end before std::wstring sees it.
 * Searches answer a bad start with -1 instead. The span, trim and tokenize methods share InSet to
 * test characters. Narrow text goes through AnsiToWide, so its result depends on the ANSI code
 * page in force at the time of the call.
 */
#include "platform/text/CString.h"

#include <algorithm>
#include <cwchar>

#include "platform/text/CodePage.h"

namespace {

constexpr const wchar_t* kWhiteSpace = L" \t\r\n\v\f";

size_t Clamp(int value, size_t limit) {
    // The sign test must come before the cast, since a negative int would turn into a huge size_t
    // and be pulled to limit instead of 0. With limit 5, -3 gives 0 and 9 gives 5.
    if (value < 0)
        return 0;
    return std::min(static_cast<size_t>(value), limit);
}

// The zero test is needed because wcschr also finds the terminator, so an embedded zero would
// otherwise count as part of every set. A null set contains nothing.
bool InSet(wchar_t ch, const wchar_t* set) {
    return set && ch != 0 && std::wcschr(set, ch);
}

}  // namespace

wchar_t FoldCase(wchar_t ch) {
    if (ch >= L'A' && ch <= L'Z')
        return ch + (L'a' - L'A');
    if (ch < 0xC0)
        return ch;
    // Latin-1 capitals (except the multiplication sign), Greek and Cyrillic capitals.
    if (ch <= 0xDE && ch != 0xD7)
        return ch + 0x20;
    // 0x3A2 is an unassigned code point, so it is left out; 0x3A9 becomes 0x3C9.
    if (ch >= 0x391 && ch <= 0x3AB && ch != 0x3A2)
        return ch + 0x20;
    if (ch >= 0x410 && ch <= 0x42F)
        return ch + 0x20;
    // These capitals lie 0x50 below their small letters, not 0x20: 0x401 becomes 0x451.
    if (ch >= 0x400 && ch <= 0x40F)
        return ch + 0x50;
    return ch;
}

wchar_t UpperCase(wchar_t ch) {
    if (ch >= L'a' && ch <= L'z')
        return ch - (L'a' - L'A');
    if (ch < 0xE0)
        return ch;
    if (ch <= 0xFE && ch != 0xF7)
        return ch - 0x20;
    // 0x3C2, the final sigma, stays as it is: minus 0x20 it would land on the unassigned 0x3A2.
    if (ch >= 0x3B1 && ch <= 0x3CB && ch != 0x3C2)
        return ch - 0x20;
    if (ch >= 0x430 && ch <= 0x44F)
        return ch - 0x20;
    if (ch >= 0x450 && ch <= 0x45F)
        return ch - 0x50;
    return ch;
}

// Copies exactly length characters without looking for a zero, so text must hold at least that
// many.
CString::CString(const wchar_t* text, int length) {
    if (text && length > 0) {
        m_str.assign(text, static_cast<size_t>(length));
    }
}

CString::CString(wchar_t ch, int repeat) {
    if (repeat > 0) {
        m_str.assign(static_cast<size_t>(repeat), ch);
    }
}

CString::CString(const char* ansi) {
    if (ansi) {
        m_str = AnsiToWide(ansi);
    }
}

wchar_t CString::GetAt(int index) const {
    return index >= 0 && index < GetLength() ? m_str[static_cast<size_t>(index)] : L'\0';
}

void CString::SetAt(int index, wchar_t ch) {
    if (index >= 0 && index < GetLength()) {
        m_str[static_cast<size_t>(index)] = ch;
    }
}

// The string only grows here, and the added characters are zeros that GetLength counts until
// ReleaseBuffer cuts them off. The pointer goes stale once a later change makes the string
// reallocate.
wchar_t* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) {
        m_str.resize(static_cast<size_t>(minLength));
    }
    return m_str.data();
}

wchar_t* CString::GetBufferSetLength(int length) {
    m_str.resize(Clamp(length, static_cast<size_t>(-1) / 2));
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // Example: GetBuffer(10) on an empty string, then "abc" written into it, leaves a zero at
        // index 3, so the length becomes 3.
        m_str.resize(std::wcslen(m_str.c_str()));
    } else {
        m_str.resize(Clamp(newLength, m_str.size()));
    }
}

CString& CString::operator=(const wchar_t* text) {
    m_str = text ? text : L"";
    return *this;
}

CString& CString::operator=(const char* ansi) {
    m_str = ansi ? AnsiToWide(ansi) : std::wstring();
    return *this;
}

CString& CString::operator=(wchar_t ch) {
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(const std::wstring& text) {
    m_str = text;
    return *this;
}

CString& CString::operator+=(const CString& text) {
    m_str += text.m_str;
    return *this;
}

CString& CString::operator+=(const wchar_t* text) {
    if (text)
        m_str += text;
    return *this;
}

CString& CString::operator+=(wchar_t ch) {
    m_str.push_back(ch);
    return *this;
}

CString& CString::operator+=(const char* ansi) {
    if (ansi)
        m_str += AnsiToWide(ansi);
    return *this;
}

void CString::Append(const wchar_t* text, int length) {
    if (text && length > 0) {
        m_str.append(text, static_cast<size_t>(length));
    }
}

// Stops at the first embedded zero, unlike operator== on two CStrings, which compares their full
// lengths. Null counts as empty text.
int CString::Compare(const wchar_t* text) const {
    return std::wcscmp(m_str.c_str(), text ? text : L"");
}

int CString::CompareNoCase(const wchar_t* text) const {
    const wchar_t* a = m_str.c_str();
    const wchar_t* b = text ? text : L"";
    for (;; ++a, ++b) {
        const wchar_t fa = FoldCase(*a);
        const wchar_t fb = FoldCase(*b);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        // Both characters are equal here, so a zero means that both texts ended together. If only
        // one ends, its zero differs from the other's character and the shorter text sorts first.
        if (fa == 0)
            return 0;
    }
}

CString CString::Left(int count) const {
    return CString(m_str.substr(0, Clamp(count, m_str.size())));
}

CString CString::Right(int count) const {
    const size_t n = Clamp(count, m_str.size());
    return CString(m_str.substr(m_str.size() - n));
}

CString CString::Mid(int first) const {
    return CString(m_str.substr(Clamp(first, m_str.size())));
}

// The count is clamped against what is left after start: Mid(3, 10) on "abcde" gives start 3,
// count 2 and "de".
CString CString::Mid(int first, int count) const {
    const size_t start = Clamp(first, m_str.size());
    return CString(m_str.substr(start, Clamp(count, m_str.size() - start)));
}

CString CString::SpanIncluding(const wchar_t* set) const {
    size_t n = 0;
    while (n < m_str.size() && InSet(m_str[n], set))
        ++n;
    return CString(m_str.substr(0, n));
}

CString CString::SpanExcluding(const wchar_t* set) const {
    size_t n = 0;
    while (n < m_str.size() && !InSet(m_str[n], set))
        ++n;
    return CString(m_str.substr(0, n));
}

int CString::Find(wchar_t ch, int start) const {
    if (start < 0 || start > GetLength())
        return -1;
    const size_t at = m_str.find(ch, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

// A start equal to the length is allowed, and an empty text is found there: Find(L"", 3) on "abc"
// gives 3.
int CString::Find(const wchar_t* text, int start) const {
    if (!text || start < 0 || start > GetLength())
        return -1;
    const size_t at = m_str.find(text, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const {
    const size_t at = m_str.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const wchar_t* set) const {
    if (!set || !*set)
        return -1;
    const size_t at = m_str.find_first_of(set);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(wchar_t oldChar, wchar_t newChar) {
    int count = 0;
    for (wchar_t& ch : m_str) {
        if (ch == oldChar) {
            ch = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText) {
    if (!oldText || !*oldText)
        return 0;
    const std::wstring from = oldText;
    const std::wstring to = newText ? newText : L"";
    std::wstring result;
    int count = 0;
    size_t position = 0;
    // The search goes on in the old text after each match, so inserted text is not searched again
    // and replacing "a" with "aa" comes to an end. Replacing "aa" with "b" in "aaa" gives "ba" and
    // a count of 1.
    for (size_t at; (at = m_str.find(from, position)) != std::wstring::npos;) {
        result.append(m_str, position, at - position);
        result += to;
        position = at + from.size();
        ++count;
    }
    if (count > 0) {
        result.append(m_str, position);
        m_str = std::move(result);
    }
    return count;
}

int CString::Remove(wchar_t ch) {
    const size_t before = m_str.size();
    std::erase(m_str, ch);
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, wchar_t ch) {
    m_str.insert(Clamp(index, m_str.size()), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text) {
    if (text)
        m_str.insert(Clamp(index, m_str.size()), text);
    return GetLength();
}

// A negative index becomes 0 without lowering count: Delete(-1, 2) removes the first two
// characters.
int CString::Delete(int index, int count) {
    const size_t start = Clamp(index, m_str.size());
    m_str.erase(start, Clamp(count, m_str.size() - start));
    return GetLength();
}

CString& CString::MakeUpper() {
    for (wchar_t& ch : m_str)
        ch = UpperCase(ch);
    return *this;
}

CString& CString::MakeLower() {
    for (wchar_t& ch : m_str)
        ch = FoldCase(ch);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}
CString& CString::Trim(wchar_t ch) {
    return TrimRight(ch).TrimLeft(ch);
}
CString& CString::Trim(const wchar_t* set) {
    return TrimRight(set).TrimLeft(set);
}
CString& CString::TrimLeft() {
    return TrimLeft(kWhiteSpace);
}
CString& CString::TrimRight() {
    return TrimRight(kWhiteSpace);
}

CString& CString::TrimLeft(wchar_t ch) {
    // A zero ch makes the set empty, so nothing is trimmed.
    const wchar_t set[2] = {ch, 0};
    return TrimLeft(set);
}

CString& CString::TrimRight(wchar_t ch) {
    const wchar_t set[2] = {ch, 0};
    return TrimRight(set);
}

CString& CString::TrimLeft(const wchar_t* set) {
    size_t n = 0;
    while (n < m_str.size() && InSet(m_str[n], set))
        ++n;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimRight(const wchar_t* set) {
    size_t n = m_str.size();
    while (n > 0 && InSet(m_str[n - 1], set))
        --n;
    m_str.resize(n);
    return *this;
}

// The last token does not set start to -1; the call after it does. With "a,,b" and ",", calls from
// 0 give "a" with start 2, then "b" with start 4, then an empty result with start -1.
CString CString::Tokenize(const wchar_t* delimiters, int& start) const {
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    size_t first = static_cast<size_t>(start);
    while (first < m_str.size() && InSet(m_str[first], delimiters))
        ++first;
    if (first >= m_str.size()) {
        start = -1;
        return CString();
    }
    size_t end = first;
    while (end < m_str.size() && !InSet(m_str[end], delimiters))
        ++end;
    start = static_cast<int>(std::min(end + 1, m_str.size()));
    return CString(m_str.substr(first, end - first));
}

// The new text is built in full before m_str is replaced, so an argument may point into this
// string.
void CString::FormatV(const wchar_t* format, va_list args) {
    m_str = WinFormatV(format, args);
}

void CString::AppendFormatV(const wchar_t* format, va_list args) {
    m_str += WinFormatV(format, args);
}

CString operator+(const CString& a, const CString& b) {
    return CString(a.m_str + b.m_str);
}

// Goes through operator+=, which skips a null b, so the result is then a copy of a.
CString operator+(const CString& a, const wchar_t* b) {
    CString result(a);
    result += b;
    return result;
}

CString operator+(const wchar_t* a, const CString& b) {
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, wchar_t b) {
    CString result(a);
    result += b;
    return result;
}

CString operator+(wchar_t a, const CString& b) {
    CString result(a);
    result += b;
    return result;
}
