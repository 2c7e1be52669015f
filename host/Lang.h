#pragma once
// The host's language service: user-visible texts by key ("IDS_...", "IDC_...", "ID_...").
// The host installs its service with SetInstance; until then (and for a null) a pass-through
// service answers every key with itself.

#include <span>

#include "platform/text/CString.h"

class CWnd;

class CLang {
public:
    virtual ~CLang() = default;

    // The installed service; never null.
    static CLang* Instance();
    // Installs the host's service (null restores the pass-through one). The caller keeps
    // ownership and must keep it alive while it is installed.
    static void SetInstance(CLang* pLang);

    // The text of a key in the current language; a key without a text comes back as itself.
    virtual CString GetString(const CString& strKey);
};

// One control's caption by language key, for a window's caption table.
struct tagCaptionKey {
    int nID;
    const wchar_t* key;
};

// Sets each listed control's text to its key's text in the current language, in table order
// (a later entry for the same control wins). Controls the window does not have are skipped.
void SetCaptions(CWnd& wnd, std::span<const tagCaptionKey> captions);
