/*
 * Forwards store lookups to IniRegistry; the third argument is ignored.
 */
#include "host/BaseMarkMgr.h"

#include "core/IniRegistry.h"

CIniFile* CBaseMarkMgr::InstanceOfIni(const CString& strFile, int bAbsolute, int) {
    return IniRegistry::Get(strFile, bAbsolute != 0);
}
