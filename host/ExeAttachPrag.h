#pragma once
// Opens a help file with the host's viewer. The host installs the opener with
// SetExeAttachPragHandler; without one nothing is opened.

#include <functional>

#include "platform/text/CString.h"

// Opens the file; true when the viewer was started.
bool ExeAttachPrag(const CString& strFile);

// Installs the opener (an empty function removes it).
void SetExeAttachPragHandler(std::function<bool(const CString&)> handler);
