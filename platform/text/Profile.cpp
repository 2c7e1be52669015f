#include "platform/text/Profile.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/text/CodePage.h"
#include "platform/text/FileLock.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"

namespace profile_internal {

constexpr size_t kNone = static_cast<size_t>(-1);

// Folded names are looked up as views, so that a lookup needs no copy of the caller's name.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>{}(name); }
};
using NameMap = std::unordered_map<std::wstring, size_t, NameHash, std::equal_to<>>;

enum class LineKind { Blank, Comment, Header, Key };

// One line of the file: its bytes as they are on disk (without the line end), its line end
// bytes, and what it means.
struct Line {
    std::string raw;
    std::string end;
    LineKind kind = LineKind::Blank;
    std::wstring name;   // section name (Header) or key (Key), trimmed
    std::wstring value;  // Key: the trimmed value, one pair of enclosing quotes removed
};

// One block of lines under a header (or the lines before the first header).
struct Section {
    std::wstring name;
    size_t header = kNone;         // line index of the header; kNone for the leading block
    size_t end = 0;                // one past the block's last line
    size_t lastKeyLine = kNone;    // the block's last key line
    NameMap keys;                  // folded key -> first line of that key
    std::vector<size_t> keyOrder;  // first lines of the keys, in file order
};

struct Document {
    TextEncoding encoding = TextEncoding::Ansi;
    std::vector<Line> lines;
    // The odd last byte of a damaged UTF-16LE file: kept at the very end, so that lines added
    // before it stay aligned on code units.
    std::string tail;
    std::vector<Section> sections;  // every block, in file order
    NameMap firstSection;           // folded name -> first block
};

}  // namespace profile_internal

namespace {

constexpr wchar_t kBlanks[] = L" \t";
using profile_internal::kNone;
constexpr size_t kMaxCachedFiles = 32;
// A file whose last change is this close to the moment it was read may change again without
// its size or times telling: such a cache entry is checked against the file's bytes.
constexpr int64_t kRacyWindowNs = 2'000'000'000;

using profile_internal::Document;
using profile_internal::Line;
using profile_internal::LineKind;
using profile_internal::Section;

std::wstring Trim(std::wstring_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return std::wstring(text.substr(first, last - first + 1));
}

std::wstring TrimRight(std::wstring_view text) {
    const size_t last = text.find_last_not_of(kBlanks);
    return last == std::wstring_view::npos ? std::wstring()
                                           : std::wstring(text.substr(0, last + 1));
}

std::wstring Unquote(std::wstring text) {
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

std::wstring Fold(std::wstring_view text) {
    std::wstring folded(text);
    for (wchar_t& ch : folded)
        ch = FoldCase(ch);
    return folded;
}

// The caller's section or key name as lookups compare it.
std::wstring LookupName(const wchar_t* name) {
    return Fold(Trim(name ? name : L""));
}

std::string LineEnd(TextEncoding encoding) {
    return EncodeText(L"\r\n", encoding);
}

void Classify(Line& line, TextEncoding encoding) {
    const std::wstring text = Trim(DecodeBytes(line.raw, encoding));
    line.name.clear();
    line.value.clear();
    if (text.empty()) {
        line.kind = LineKind::Blank;
    } else if (text[0] == L';') {
        line.kind = LineKind::Comment;
    } else if (const size_t close = text.rfind(L']');
               text[0] == L'[' && close != std::wstring::npos) {
        line.kind = LineKind::Header;
        line.name = Trim(std::wstring_view(text).substr(1, close - 1));
    } else {
        line.kind = LineKind::Key;
        const size_t equals = text.find(L'=');
        line.name = Trim(std::wstring_view(text).substr(0, equals));
        if (equals != std::wstring::npos) {
            line.value = Unquote(Trim(std::wstring_view(text).substr(equals + 1)));
        }
    }
}

// Splits the bytes after the byte-order mark into lines at CR LF, LF or CR. In UTF-16LE the
// line ends are whole code units; in the ANSI code pages CR and LF never occur inside a
// character.
std::vector<Line> SplitLines(std::string_view bytes, TextEncoding encoding) {
    const size_t unit = encoding == TextEncoding::Utf16Le ? 2 : 1;
    auto isChar = [&](size_t at, char ch) {
        return at + unit <= bytes.size() && bytes[at] == ch && (unit == 1 || bytes[at + 1] == 0);
    };
    // The next CR or LF at or after from: found by the C library for single bytes, each kept
    // until passed so that a file without one of them is still searched once.
    size_t nextLf = bytes.find('\n');
    size_t nextCr = bytes.find('\r');
    auto nextBreak = [&](size_t from) {
        if (unit == 1) {
            if (nextLf != std::string_view::npos && nextLf < from) {
                nextLf = bytes.find('\n', from);
            }
            if (nextCr != std::string_view::npos && nextCr < from) {
                nextCr = bytes.find('\r', from);
            }
            return std::min(nextLf, nextCr);
        }
        for (size_t at = from; at + unit <= bytes.size(); at += unit) {
            if (isChar(at, '\r') || isChar(at, '\n')) {
                return at;
            }
        }
        return std::string_view::npos;
    };
    std::vector<Line> lines;
    size_t start = 0;
    for (size_t at = nextBreak(0); at != std::string_view::npos; at = nextBreak(start)) {
        const size_t endLength = (isChar(at, '\r') && isChar(at + unit, '\n')) ? 2 * unit : unit;
        Line line;
        line.raw = bytes.substr(start, at - start);
        line.end = bytes.substr(at, endLength);
        lines.push_back(std::move(line));
        start = at + endLength;
    }
    if (start < bytes.size()) {
        Line line;
        line.raw = bytes.substr(start);
        lines.push_back(std::move(line));
    }
    return lines;
}

// Rebuilds the section index from the classified lines.
void Index(Document& document) {
    document.sections.clear();
    document.firstSection.clear();
    document.sections.push_back(Section{});
    for (size_t i = 0; i < document.lines.size(); ++i) {
        const Line& line = document.lines[i];
        if (line.kind == LineKind::Header) {
            document.sections.back().end = i;
            Section next;
            next.name = line.name;
            next.header = i;
            document.sections.push_back(std::move(next));
        } else if (line.kind == LineKind::Key) {
            Section& section = document.sections.back();
            section.lastKeyLine = i;
            if (section.keys.emplace(Fold(line.name), i).second) {
                section.keyOrder.push_back(i);
            }
        }
    }
    document.sections.back().end = document.lines.size();
    for (size_t s = 0; s < document.sections.size(); ++s) {
        const Section& section = document.sections[s];
        // The lines before the first header form a section only when they hold keys.
        if (section.header == kNone && section.keys.empty())
            continue;
        document.firstSection.emplace(Fold(section.name), s);
    }
}

std::unique_ptr<Document> Parse(std::string_view bytes) {
    auto document = std::make_unique<Document>();
    document->encoding = DetectTextEncoding(bytes);
    bytes.remove_prefix(ByteOrderMark(document->encoding).size());
    if (document->encoding == TextEncoding::Utf16Le && bytes.size() % 2 != 0) {
        document->tail = bytes.substr(bytes.size() - 1);
        bytes.remove_suffix(1);
    }
    document->lines = SplitLines(bytes, document->encoding);
    for (Line& line : document->lines) {
        Classify(line, document->encoding);
    }
    Index(*document);
    return document;
}

std::string Serialize(const Document& document) {
    std::string bytes(ByteOrderMark(document.encoding));
    for (const Line& line : document.lines) {
        bytes += line.raw;
        bytes += line.end;
    }
    return bytes + document.tail;
}

// Calls use(the caller's name as lookups compare it) without a heap copy for the short names
// that lookups see.
template <class Use>
auto WithLookupName(const wchar_t* name, Use&& use) {
    std::wstring_view text = name ? std::wstring_view(name) : std::wstring_view();
    const size_t first = text.find_first_not_of(kBlanks);
    text = first == std::wstring_view::npos ? std::wstring_view() : text.substr(first);
    text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
    constexpr size_t kShort = 96;
    if (text.size() > kShort) {
        return use(std::wstring_view(Fold(text)));
    }
    wchar_t buffer[kShort];
    for (size_t i = 0; i < text.size(); ++i) {
        buffer[i] = FoldCase(text[i]);
    }
    return use(std::wstring_view(buffer, text.size()));
}

const Section* FindSection(const Document& document, const wchar_t* section) {
    return WithLookupName(section, [&document](std::wstring_view name) -> const Section* {
        const auto found = document.firstSection.find(name);
        return found == document.firstSection.end() ? nullptr : &document.sections[found->second];
    });
}

const Line* FindKey(const Document& document, const wchar_t* section, const wchar_t* key) {
    const Section* block = FindSection(document, section);
    if (!block)
        return nullptr;
    return WithLookupName(key, [&](std::wstring_view name) -> const Line* {
        const auto found = block->keys.find(name);
        return found == block->keys.end() ? nullptr : &document.lines[found->second];
    });
}

int64_t RealTimeNs() {
    // File times are real times, whatever clock the windows run on.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Parsed files by path, each valid for one state of the file.
class ProfileCache {
public:
    // The parsed file, or null when it does not exist; readable is false when it exists but
    // cannot be read.
    std::shared_ptr<Document> Get(const CString& path, bool& readable) {
        readable = true;
        // Taken before the file's status, so that a change racing with this read counts as
        // recent.
        const int64_t readAt = RealTimeNs();
        Entry& entry = m_entries[path];
        // Converted once: every read of the file looks at its status.
        if (entry.nativePath.empty()) {
            entry.nativePath = FileNativePath(path);
        }
        FileStatus status;
        if (!GetNativeFileStatus(entry.nativePath, status) || status.isFolder ||
            status.size > kMaxProfileFileBytes) {
            m_entries.erase(path);
            readable = !status.isFolder && status.size <= kMaxProfileFileBytes;
            return nullptr;
        }
        entry.lastUse = ++m_useCounter;
        // ANSI files decode differently after a change of the code page.
        const unsigned codePage = GetAnsiCodePage();
        if (entry.codePage != codePage) {
            entry.document.reset();
            entry.codePage = codePage;
        }
        // A file this process wrote is known byte for byte: until its times can tell versions
        // apart, the next reads trust it unchanged while its status is, and the first read after
        // that compares its bytes once.
        if (entry.document && entry.status == status &&
            (readAt < entry.trustedUntilNs || !IsRacy(entry))) {
            return entry.document;
        }
        std::string bytes;
        // A file that grew past the limit since its status was taken, or that there is no
        // memory to hold, is not readable: nothing thrown leaves the profile functions.
        try {
            if (!ReadFileBytes(path, bytes) || bytes.size() > kMaxProfileFileBytes) {
                m_entries.erase(path);
                readable = false;
                return nullptr;
            }
            // A file re-read because its times were too recent is parsed again only if it
            // changed.
            if (!entry.document || entry.bytes != bytes || !(entry.status == status)) {
                entry.document = Parse(bytes);
                entry.bytes = std::move(bytes);
            }
        } catch (const std::bad_alloc&) {
            m_entries.erase(path);
            readable = false;
            return nullptr;
        }
        entry.status = status;
        entry.readAtNs = readAt;
        entry.trustedUntilNs = 0;
        Evict();
        return entry.document;
    }

    // Takes what this process just wrote to the file as the cached parse: the document, the
    // bytes and the status of the new file, written at writtenAt.
    void Remember(const CString& path, std::shared_ptr<Document> document, std::string bytes,
                  const FileStatus& status, int64_t writtenAt) {
        Entry& entry = m_entries[path];
        entry.lastUse = ++m_useCounter;
        entry.codePage = GetAnsiCodePage();
        entry.document = std::move(document);
        entry.bytes = std::move(bytes);
        entry.status = status;
        entry.readAtNs = writtenAt;
        entry.trustedUntilNs = writtenAt + kRacyWindowNs;
        Evict();
    }

    void Forget(const CString& path) { m_entries.erase(path); }
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        std::string nativePath;
        FileStatus status;
        std::string bytes;
        std::shared_ptr<Document> document;
        int64_t readAtNs = 0;
        int64_t trustedUntilNs = 0;  // the end of the trust in a file this process wrote
        uint64_t lastUse = 0;
        unsigned codePage = 0;
    };

    static bool IsRacy(const Entry& entry) {
        return entry.readAtNs - std::max(entry.status.modifiedNs, entry.status.changedNs) <
               kRacyWindowNs;
    }

    void Evict() {
        while (m_entries.size() > kMaxCachedFiles) {
            auto oldest = std::min_element(
                m_entries.begin(), m_entries.end(),
                [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
            m_entries.erase(oldest);
        }
    }

    std::unordered_map<CString, Entry> m_entries;
    uint64_t m_useCounter = 0;
};

std::mutex g_profileMutex;

ProfileCache& Cache() {
    static ProfileCache cache;
    return cache;
}

// Copies text to buffer as GetPrivateProfileStringW does; returns the count copied.
uint32_t CopyValue(const std::wstring& text, wchar_t* buffer, uint32_t size) {
    if (!buffer || size == 0)
        return 0;
    const size_t count = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = 0;
    return static_cast<uint32_t>(count);
}

// Copies a list of names, each zero-terminated, plus a final zero.
uint32_t CopyNameList(const std::vector<CString>& names, wchar_t* buffer, uint32_t size) {
    if (!buffer || size == 0)
        return 0;
    std::wstring list;
    for (const CString& name : names) {
        list += name.StdString();
        list.push_back(0);
    }
    if (list.size() + 1 <= size) {
        std::copy(list.begin(), list.end(), buffer);
        buffer[list.size()] = 0;
        return static_cast<uint32_t>(list.size());
    }
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    std::copy_n(list.data(), size - 2, buffer);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

std::vector<CString> SectionNames(const Document& document) {
    std::vector<CString> names;
    for (const Section& section : document.sections) {
        const auto first = document.firstSection.find(Fold(section.name));
        if (first != document.firstSection.end() && &document.sections[first->second] == &section) {
            names.emplace_back(section.name);
        }
    }
    return names;
}

std::vector<CString> KeyNames(const Document& document, const wchar_t* section) {
    std::vector<CString> names;
    if (const Section* block = FindSection(document, section)) {
        for (size_t line : block->keyOrder) {
            names.emplace_back(document.lines[line].name);
        }
    }
    return names;
}

// The parsed file under the lock, or null.
std::shared_ptr<const Document> Load(const wchar_t* fileName) {
    bool readable = true;
    return fileName ? Cache().Get(CString(fileName), readable) : nullptr;
}

// Parses the value of GetPrivateProfileIntW: sign, then decimal or "0x" hexadecimal digits,
// wrapping at 32 bits.
unsigned ParseProfileInt(const std::wstring& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) {
        negative = text[at] == L'-';
        ++at;
    }
    uint32_t value = 0;
    if (text.compare(at, 2, L"0x") == 0) {
        for (at += 2; at < text.size(); ++at) {
            const wchar_t ch = FoldCase(text[at]);
            uint32_t digit = 0;
            if (ch >= L'0' && ch <= L'9') {
                digit = static_cast<uint32_t>(ch - L'0');
            } else if (ch >= L'a' && ch <= L'f') {
                digit = static_cast<uint32_t>(ch - L'a' + 10);
            } else {
                break;
            }
            value = value * 16 + digit;
        }
    } else {
        for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
            value = value * 10 + static_cast<uint32_t>(text[at] - L'0');
        }
    }
    return negative ? 0u - value : value;
}

Line MakeLine(const std::wstring& text, TextEncoding encoding) {
    Line line;
    line.raw = EncodeText(text, encoding);
    line.end = LineEnd(encoding);
    Classify(line, encoding);
    return line;
}

// A line about to get a successor must end in a line end.
void EnsureLineEnd(Document& document, size_t line) {
    if (line < document.lines.size() && document.lines[line].end.empty()) {
        document.lines[line].end = LineEnd(document.encoding);
    }
}

void InsertLine(Document& document, size_t at, Line line) {
    if (at > 0)
        EnsureLineEnd(document, at - 1);
    document.lines.insert(document.lines.begin() + static_cast<ptrdiff_t>(at), std::move(line));
}

// Moves every line number at or after at one line on, for a line inserted there.
void ShiftLines(Document& document, size_t at) {
    auto shift = [at](size_t& line) {
        if (line != kNone && line >= at) {
            ++line;
        }
    };
    for (Section& section : document.sections) {
        shift(section.header);
        shift(section.end);
        shift(section.lastKeyLine);
        for (auto& [name, line] : section.keys) {
            shift(line);
        }
        for (size_t& line : section.keyOrder) {
            shift(line);
        }
    }
}

// True when line is a key line that lookups find under folded.
bool IsKeyLineOf(const Line& line, const std::wstring& folded) {
    return line.kind == LineKind::Key && Fold(line.name) == folded;
}

// Sets the key; true when a line changed. The index follows the change: in place for the lines
// a write makes (a changed key line, a key line added to its section), rebuilt for the rest.
bool SetKey(Document& document, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    const std::wstring keyName = Trim(key);
    const std::wstring folded = Fold(keyName);
    const std::wstring text = std::wstring(value);
    const auto found = document.firstSection.find(LookupName(section));
    if (found == document.firstSection.end()) {
        InsertLine(document, document.lines.size(),
                   MakeLine(L"[" + Trim(section) + L"]", document.encoding));
        InsertLine(document, document.lines.size(),
                   MakeLine(keyName + L"=" + text, document.encoding));
        Index(document);
        return true;
    }
    const size_t sectionIndex = found->second;
    Section& block = document.sections[sectionIndex];
    const auto existing = block.keys.find(folded);
    if (existing != block.keys.end()) {
        Line& line = document.lines[existing->second];
        Line replaced = MakeLine(line.name + L"=" + text, document.encoding);
        if (replaced.raw == line.raw) {
            return false;
        }
        replaced.end = line.end;  // the line keeps its own line end
        const std::wstring oldName = Fold(line.name);
        line = std::move(replaced);
        // A value can turn a key line into a header ("[k" set to "x]"): then index afresh.
        if (!IsKeyLineOf(line, oldName)) {
            Index(document);
        }
        return true;
    }
    const size_t at = block.lastKeyLine != kNone ? block.lastKeyLine + 1
                      : block.header != kNone    ? block.header + 1
                                                 : 0;
    InsertLine(document, at, MakeLine(keyName + L"=" + text, document.encoding));
    if (!IsKeyLineOf(document.lines[at], folded)) {
        Index(document);  // a name that makes another kind of line
        return true;
    }
    ShiftLines(document, at);
    Section& grown = document.sections[sectionIndex];
    grown.lastKeyLine = at;
    grown.keys.emplace(folded, at);
    grown.keyOrder.push_back(at);
    return true;
}

bool RemoveKey(Document& document, const wchar_t* section, const wchar_t* key) {
    const auto found = document.firstSection.find(LookupName(section));
    if (found == document.firstSection.end())
        return false;
    const Section& block = document.sections[found->second];
    const auto existing = block.keys.find(LookupName(key));
    if (existing == block.keys.end()) {
        return false;
    }
    document.lines.erase(document.lines.begin() + static_cast<ptrdiff_t>(existing->second));
    Index(document);
    return true;
}

bool RemoveSection(Document& document, const wchar_t* section) {
    const size_t before = document.lines.size();
    const std::wstring name = LookupName(section);
    for (auto block = document.sections.rbegin(); block != document.sections.rend(); ++block) {
        if (Fold(block->name) != name || (block->header == kNone && block->keys.empty()))
            continue;
        const size_t first = block->header == kNone ? 0 : block->header;
        document.lines.erase(document.lines.begin() + static_cast<ptrdiff_t>(first),
                             document.lines.begin() + static_cast<ptrdiff_t>(block->end));
    }
    if (document.lines.size() == before) {
        return false;
    }
    Index(document);
    return true;
}

// Applies the writes in order, each seeing the lines the ones before made, as calls one after
// another would; true when any line changed.
bool ApplyWrites(Document& document, const std::vector<ProfileWrite>& writes) {
    bool changed = false;
    for (const ProfileWrite& write : writes) {
        if (!write.key) {
            changed = RemoveSection(document, write.section) || changed;
        } else if (!write.value) {
            changed = RemoveKey(document, write.section, *write.key) || changed;
        } else {
            changed = SetKey(document, write.section, *write.key, *write.value) || changed;
        }
    }
    return changed;
}

}  // namespace

uint32_t GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key,
                                  const wchar_t* defaultValue, wchar_t* buffer, uint32_t size,
                                  const wchar_t* fileName) {
    std::lock_guard lock(g_profileMutex);
    const std::shared_ptr<const Document> document = Load(fileName);
    if (!section) {
        return CopyNameList(document ? SectionNames(*document) : std::vector<CString>{}, buffer,
                            size);
    }
    if (!key) {
        return CopyNameList(document ? KeyNames(*document, section) : std::vector<CString>{},
                            buffer, size);
    }
    if (const Line* line = document ? FindKey(*document, section, key) : nullptr) {
        return CopyValue(line->value, buffer, size);
    }
    return CopyValue(Unquote(TrimRight(defaultValue ? defaultValue : L"")), buffer, size);
}

unsigned GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue,
                               const wchar_t* fileName) {
    std::lock_guard lock(g_profileMutex);
    const std::shared_ptr<const Document> document = Load(fileName);
    const Line* line = document && section && key ? FindKey(*document, section, key) : nullptr;
    if (!line || line->value.empty()) {
        return static_cast<unsigned>(defaultValue);
    }
    return ParseProfileInt(line->value);
}

int WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                               const wchar_t* fileName) {
    if (!section && !key && !value) {
        return 1;  // a request to flush: every write is already on disk
    }
    if (!section || !fileName) {
        return 0;
    }
    ProfileWrite write{CString(section), std::nullopt, std::nullopt};
    if (key) {
        write.key = CString(key);
    }
    if (value) {
        write.value = CString(value);
    }
    return WritePrivateProfileStrings({write}, fileName);
}

int WritePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const wchar_t* fileName) {
    if (!fileName) {
        return 0;
    }
    const CString path(fileName);
    // Taken before the process's own lock: waiting for another process must not stop this
    // one's readers. A folder that cannot hold the lock file cannot take the new file either.
    CFileLock besideLock;
    besideLock.Acquire(CFileLock::BesidePath(path), CFileLock::Mode::Exclusive, true);
    std::lock_guard lock(g_profileMutex);
    try {
        bool readable = true;
        std::shared_ptr<Document> document = Cache().Get(path, readable);
        if (!readable) {
            return 0;  // never replace a file we could not read
        }
        // The cached parse is changed in place: a write costs what it changes, and the one
        // write of the file. Readers use it only under the lock held here.
        if (!document) {
            document = std::make_shared<Document>();
        }
        if (!ApplyWrites(*document, writes)) {
            return 1;  // nothing changed (or nothing to remove from a missing file)
        }
        std::string bytes = Serialize(*document);
        FileStatus written;
        if (!WriteFileAtomic(path, bytes, &written)) {
            Cache().Forget(path);
            return 0;
        }
        Cache().Remember(path, std::move(document), std::move(bytes), written, RealTimeNs());
        return 1;
    } catch (const std::bad_alloc&) {
        Cache().Forget(path);
        return 0;
    }
}

std::vector<CString> GetProfileSectionNames(const CString& fileName) {
    std::lock_guard lock(g_profileMutex);
    const std::shared_ptr<const Document> document = Load(fileName);
    return document ? SectionNames(*document) : std::vector<CString>{};
}

std::vector<CString> GetProfileKeyNames(const CString& fileName, const CString& section) {
    std::lock_guard lock(g_profileMutex);
    const std::shared_ptr<const Document> document = Load(fileName);
    return document ? KeyNames(*document, section) : std::vector<CString>{};
}

void FlushProfileCache() {
    std::lock_guard lock(g_profileMutex);
    Cache().Clear();
}

CProfileText::CProfileText(std::string_view bytes) : m_document(Parse(bytes)) {}

CProfileText::~CProfileText() = default;

CProfileText::CProfileText(CProfileText&&) noexcept = default;
CProfileText& CProfileText::operator=(CProfileText&&) noexcept = default;

CString CProfileText::GetValue(const CString& section, const CString& key, const CString& def,
                               uint32_t size) const {
    std::vector<wchar_t> buffer(std::max<uint32_t>(size, 1));
    const Line* line = FindKey(*m_document, section, key);
    const uint32_t length =
        line ? CopyValue(line->value, buffer.data(), size)
             : CopyValue(Unquote(TrimRight(def.GetString())), buffer.data(), size);
    return CString(buffer.data(), static_cast<int>(length));
}

std::vector<CString> CProfileText::GetSectionNames() const {
    return SectionNames(*m_document);
}

std::vector<CString> CProfileText::GetKeyNames(const CString& section) const {
    return KeyNames(*m_document, section);
}

void CProfileText::Apply(const std::vector<ProfileWrite>& writes) {
    ApplyWrites(*m_document, writes);
}

std::string CProfileText::Bytes() const {
    return Serialize(*m_document);
}
