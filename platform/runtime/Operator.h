#pragma once
// The operator seam: every message box and every common file dialog of the process is a
// question to the one installed operator. The console answers with a real dialog in front of a
// person (AsyncOperator), tests and scenarios answer from a script (ScriptedOperator.h). With no
// operator installed the question is written to stderr and answered with cancel (or "No", or
// OK for a box that only has OK), so nothing ever waits for an answer that cannot come.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Messages.h"
#include "platform/unicode/Utf8.h"

class CWnd;

// Common file dialog flags.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

namespace platform {

struct MessageBoxQuestion {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = MB_OK;  // buttons | icon | default button
    UINT Buttons() const { return type & MB_TYPEMASK; }
    UINT Icon() const { return type & MB_ICONMASK; }
};

struct FileFilter {
    std::wstring name;     // "Plan files (*.fcd)"
    std::wstring pattern;  // "*.fcd" (several patterns separated by ';')
};

// Splits a filter string of the form "name|pattern|name|pattern||" into its pairs. A trailing
// name without a pattern is dropped.
std::vector<FileFilter> ParseFileFilter(const std::wstring& filter);

struct FileDialogQuestion {
    HWND owner = nullptr;
    bool open = true;  // open (true) or save (false)
    std::wstring title;
    std::vector<FileFilter> filters;
    std::wstring defaultExtension;  // without the dot
    std::wstring initialName;
    std::wstring initialFolder;
    DWORD flags = 0;  // OFN_*
};

// Answers the questions of the process. Implementations may be called from any thread.
class IOperator {
public:
    virtual ~IOperator() = default;
    // Returns the button pressed: IDOK, IDCANCEL, IDYES or IDNO.
    virtual int AskMessageBox(const MessageBoxQuestion& question) = 0;
    // Returns the chosen path, or nothing when the operator cancelled.
    virtual std::optional<std::wstring> AskFileDialog(const FileDialogQuestion& question) = 0;
};

// Installs the operator of the process (nullptr: the stderr fallback). The caller keeps
// ownership. Returns the previous one.
IOperator* SetOperator(IOperator* op);
IOperator* GetOperator();

// An operator that answers asynchronously, from a person in a browser: the asking thread runs a
// nested loop (it keeps handling sent messages, posted messages, tasks and timers, as while a
// real message box is up) until `answer` has been called, from any thread, once.
class AsyncOperator : public IOperator {
public:
    int AskMessageBox(const MessageBoxQuestion& question) final;
    std::optional<std::wstring> AskFileDialog(const FileDialogQuestion& question) final;

protected:
    // Start asking; call `answer` later from any thread. Calls after the first are ignored.
    virtual void BeginMessageBox(const MessageBoxQuestion& question,
                                 std::function<void(int)> answer) = 0;
    virtual void BeginFileDialog(const FileDialogQuestion& question,
                                 std::function<void(std::optional<std::wstring>)> answer) = 0;
};

// Text of an answer: "IDOK", "IDCANCEL", "IDYES", "IDNO", ... or the number.
std::wstring AnswerName(int answer);
// UTF-8 of a wide text, for diagnostics (WideToUtf8 under a short name).
inline std::string Utf8(const std::wstring& text) {
    return WideToUtf8(text);
}

// The caption AfxMessageBox uses ("the application's name").
void SetAppName(std::wstring name);

// Gives CFileDialog the handle of its parent CWnd (supplied by the window tree).
void SetWndHandleResolver(std::function<HWND(CWnd*)> resolver);

}  // namespace platform

// The application's name, the caption of AfxMessageBox.
LPCWSTR AfxGetAppName();

// Shows a message box owned by `hWnd` and returns the button pressed (IDOK, IDCANCEL, IDYES,
// IDNO). A null caption reads "Error", as on Windows.
int MessageBox(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type);
// A message box captioned with the application's name.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);

struct OPENFILENAME {
    DWORD Flags = 0;
    LPCWSTR lpstrInitialDir = nullptr;
    LPCWSTR lpstrTitle = nullptr;
    DWORD nFilterIndex = 1;
};

// The common open / save dialog. Construct, adjust m_ofn if needed, DoModal, read the path.
class CFileDialog {
public:
    explicit CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt = nullptr,
                         LPCWSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCWSTR filter = nullptr, CWnd* parentWnd = nullptr);
    virtual ~CFileDialog() = default;
    // IDOK when a path was chosen, IDCANCEL otherwise. A chosen name without an extension gets
    // the default extension.
    virtual INT_PTR DoModal();

    std::wstring GetPathName() const { return m_path; }
    // The name with its extension, without the folder.
    std::wstring GetFileName() const;
    // The extension without the dot.
    std::wstring GetFileExt() const;
    // The name without folder and extension.
    std::wstring GetFileTitle() const;
    std::wstring GetFolderPath() const;

    OPENFILENAME m_ofn;

private:
    bool m_open;
    std::wstring m_defaultExt;
    std::wstring m_fileName;
    std::wstring m_filter;
    CWnd* m_parent;
    std::wstring m_path;
};
