/*
 * Keeps the process-wide application state behind one mutex: the current CWinApp, the main
 * window's handle and the attached modules. Constructing a CWinApp makes it the current one, and
 * AfxGetApp falls back to a lazily built default. The mutex is not recursive, so code that may
 * construct a CWinApp or call AfxGetApp has to run outside the lock.
 */
#include "platform/windows/App.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/runtime/Operator.h"

namespace {

struct AppState {
    std::mutex mutex;
    CWinApp* app = nullptr;
    HWND mainWindow = nullptr;
    // The extension state and chain membership of every attached module.
    std::map<markui::ResourceModule*,
             std::pair<AFX_EXTENSION_MODULE, std::unique_ptr<CDynLinkLibrary>>>
        attached;
};

// Allocated once and not deleted, so destructors of static objects can still use it at process
// exit.
AppState& State() {
    static AppState* state = new AppState;
    return *state;
}

CWinApp& DefaultApp() {
    static CWinApp* app = new CWinApp(L"markui");
    return *app;
}

}  // namespace

CWinApp::CWinApp(LPCTSTR appName) : m_strAppName(appName ? appName : L"") {
    AppState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.app = this;
    if (!m_strAppName.IsEmpty()) {
        platform::SetAppName(m_strAppName.StdString());
    }
}

CWinApp::~CWinApp() {
    AppState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Destroying an older application must not unregister a newer one that has replaced it.
    if (state.app == this) {
        state.app = nullptr;
    }
}

HICON CWinApp::LoadIcon(UINT id) const {
    return LoadIconResource(id);
}

CWinApp* AfxGetApp() {
    {
        AppState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.app) {
            return state.app;
        }
    }
    // Reached with the lock released, because the first call runs the CWinApp constructor, which
    // takes the same mutex.
    return &DefaultApp();
}

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    // The main window object counts even before (or without) its window, so that a host
    // frame without a window of its own still serves the library.
    if (app && app->m_pMainWnd) {
        return app->m_pMainWnd;
    }
    AppState& state = State();
    HWND main = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        main = state.mainWindow;
    }
    return CWnd::FromHandle(main);
}

namespace markui {

void SetMainWnd(CWnd* window) {
    CWinApp* app = AfxGetApp();
    app->m_pMainWnd = window;
    AppState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The handle is read once, here; a window created later shows up in MainWindowHandle only
    // after another SetMainWnd call.
    state.mainWindow = window ? window->GetSafeHwnd() : nullptr;
}

HWND MainWindowHandle() {
    AppState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.mainWindow;
}

void SetApplicationName(const CString& name) {
    AfxGetApp()->m_strAppName = name;
    platform::SetAppName(name.StdString());
}

BOOL AttachModule(ResourceModule* module) {
    if (!module) {
        return FALSE;
    }
    AppState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.attached.count(module)) {
        return TRUE;
    }
    auto& entry = state.attached[module];
    // This and the next call run with the mutex held, so nothing they reach may call AfxGetApp.
    AfxInitExtensionModule(entry.first, module);
    entry.second = std::make_unique<CDynLinkLibrary>(entry.first);
    return TRUE;
}

void DetachModule(ResourceModule* module) {
    AppState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.attached.find(module);
    if (it == state.attached.end()) {
        return;
    }
    // The chain entry was built from the extension state, so it goes before that state is
    // terminated.
    it->second.second.reset();
    AfxTermExtensionModule(it->second.first);
    state.attached.erase(it);
}

}  // namespace markui
