#pragma once
// What the host's own viewers show in the station, where the console stands in for the host's
// screen: the picture of a preview control (CCustWnd, the multi-file dialog's preview) goes into
// the control's snapshot as "image", which the console draws; and the host's help viewer shows a
// help page (HTML) to the operator as a message box with the page's text. A compiled help file
// has no viewer here: opening one fails, as on a host without its viewer.

#include <string>

#include "platform/text/CString.h"

// Makes snapshots of custom controls carry their picture and installs the help viewer. UI
// thread, once the station's windows are open; Uninstall undoes both.
void InstallStationHostViews();
void UninstallStationHostViews();

// The help viewer: false for a file that is not an HTML page or cannot be read.
bool ShowHelpPage(const CString& strPath);

// The text of an HTML page as the operator reads it: tags dropped, paragraphs, headings, list
// entries and line breaks on lines of their own, the common entities decoded.
std::wstring HelpPageText(const std::string& html);
