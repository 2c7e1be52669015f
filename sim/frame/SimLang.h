// The simulated host's language service: the texts of the station's language files
// ("lang\zh.txt", "lang\en.txt" below the module folder; format in docs/sim-app.md). An
// operator switches language by loading another file. A file that cannot be read or is
// damaged is refused with a message and the built-in English texts are used instead; a key
// that has no text comes back as itself. Safe to call from any thread.
#pragma once

#include <mutex>

#include "host/Lang.h"
#include "sim/frame/SimLangTable.h"

namespace sim {

class CSimLang : public CLang {
public:
    // Starts with the built-in English texts.
    CSimLang();

    CString GetString(const CString& strKey) override;

    // Loads a language file. True when it was read whole; otherwise the built-in English
    // texts are in use and LastError says why.
    bool LoadFile(const CString& strPath);
    // Loads "lang\<code>.txt" below the module folder ("zh" or "en").
    bool LoadLanguage(const CString& strCode);
    // The language code given to the last LoadLanguage ("en" for the built-in texts).
    CString GetLanguage() const;
    // Why the last load failed; empty after a successful one.
    std::wstring LastError() const;

private:
    mutable std::mutex m_mutex;
    LangTable m_table;
    CString m_strLanguage = L"en";
    std::wstring m_strLastError;
};

}  // namespace sim
