#pragma once
// IniRegistry: the shared configuration stores of the process, one CIniFile per file, for the
// host's CBaseMarkMgr::InstanceOfIni. Every function is safe to call from any thread; each
// store itself is used from one thread at a time.

#include "core/IniFile.h"
#include "platform/text/CString.h"

class IniRegistry {
public:
    // The shared store of a file: name relative to the module folder (bAbsolute false, a cached
    // store) or a full path (bAbsolute true, a direct store). Built on the first request for
    // that file and kept until Clear; never null. Each store has its own lock for its file
    // reads and writes.
    static CIniFile* Get(const CString& name, bool bAbsolute);
    // Destroys every shared store, which saves those saved on destruction; the host calls it at
    // shutdown (nothing is saved at process exit otherwise). Pointers handed out before are
    // invalid afterwards.
    static void Clear();
};
