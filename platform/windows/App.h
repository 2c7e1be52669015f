#pragma once
// The running application: its main window (what every window of the library finds as "the
// application's main window"), its name (the caption of AfxMessageBox), and the attach and
// detach of a library module.

#include "platform/windows/Resources.h"
#include "platform/windows/Wnd.h"

class CWinApp {
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    virtual ~CWinApp();

    CWnd* m_pMainWnd = nullptr;
    CString m_strAppName;

    // An icon of the resource chain, or null.
    HICON LoadIcon(UINT id) const;
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
};

// The application object (one per process; a default one exists until another is created).
CWinApp* AfxGetApp();
// The application's main window object (set with markui::SetMainWnd or m_pMainWnd), or null.
CWnd* AfxGetMainWnd();

namespace markui {

// Sets the main window (null: none).
void SetMainWnd(CWnd* window);
// The main window's handle as last set with SetMainWnd; any thread.
HWND MainWindowHandle();
// Sets the application's name, the caption of AfxMessageBox.
void SetApplicationName(const CString& name);

// Process attach / detach of a library module: attach initialises the module's extension
// state and joins the resource chain; detach leaves it. Attaching an attached module or
// detaching a detached one does nothing. Returns FALSE for a null module.
BOOL AttachModule(ResourceModule* module);
void DetachModule(ResourceModule* module);

}  // namespace markui
