#include "sim/frame/SimLang.h"

#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"

namespace sim {

namespace {

// The largest language file a load reads; the tables hold a few thousand short texts.
constexpr uint64_t kMaxLangFileBytes = 4ull << 20;

}  // namespace

CSimLang::CSimLang() : m_table(BuiltinEnglishTable()) {}

CString CSimLang::GetString(const CString& strKey) {
    std::lock_guard lock(m_mutex);
    const auto it = m_table.find(strKey.StdString());
    return it == m_table.end() ? strKey : CString(it->second);
}

bool CSimLang::LoadFile(const CString& strPath) {
    std::string bytes;
    LangTable table;
    std::wstring error;
    bool tooLarge = false;
    if (!ReadFileBytesAtMost(strPath, bytes, kMaxLangFileBytes, &tooLarge)) {
        error = L"language file " + strPath.StdString() +
                (tooLarge ? L" is larger than 4 MiB, more than any language table holds"
                          : L" cannot be read");
    } else if (!ParseLangTable(bytes, table, error)) {
        error = L"language file " + strPath.StdString() + L": " + error;
    }
    std::lock_guard lock(m_mutex);
    m_strLastError = error;
    m_table = error.empty() ? std::move(table) : BuiltinEnglishTable();
    return error.empty();
}

bool CSimLang::LoadLanguage(const CString& strCode) {
    const bool loaded = LoadFile(ResolveModulePath(L"lang\\" + strCode.StdString() + L".txt"));
    std::lock_guard lock(m_mutex);
    m_strLanguage = loaded ? strCode : CString(L"en");
    return loaded;
}

CString CSimLang::GetLanguage() const {
    std::lock_guard lock(m_mutex);
    return m_strLanguage;
}

std::wstring CSimLang::LastError() const {
    std::lock_guard lock(m_mutex);
    return m_strLastError;
}

}  // namespace sim
