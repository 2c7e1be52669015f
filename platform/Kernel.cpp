// Placeholder bodies; replaced by the runtime kernel.
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/Operator.h"
#include "platform/ScriptedOperator.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"

namespace platform {
// The null handle matches the lookups in this file: TargetFromHandle finds no target and IsWindow
// denies every handle.
HWND RegisterTarget(CMessageTarget*) {
    return nullptr;
}
BOOL UnregisterTarget(HWND) {
    return FALSE;
}
CMessageTarget* TargetFromHandle(HWND) {
    return nullptr;
}
void SetParentResolver(std::function<HWND(HWND)>) {}
// The shared pointer is passed by value, so this call's reference to the payload is released
// although nothing is delivered.
BOOL PostMessageOwning(HWND, UINT, WPARAM, LPARAM, std::shared_ptr<void>) {
    return FALSE;
}
// The task is dropped without being run, and FALSE tells the caller so. SendThreadTask does the
// same and does not wait.
BOOL PostThreadTask(DWORD, std::function<void()>) {
    return FALSE;
}
BOOL SendThreadTask(DWORD, std::function<void()>) {
    return FALSE;
}
int PumpSentMessages() {
    return 0;
}
// WAIT_FAILED is used because 0 equals WAIT_OBJECT_0 and would tell the caller that the handle was
// signalled.
DWORD WaitPumpingSent(HANDLE, DWORD) {
    return WAIT_FAILED;
}
BOOL WalkPreTranslateTree(HWND, MSG*) {
    return FALSE;
}
// The predicate is not called; the caller learns from Refused that no loop ran.
ModalLoopEnd RunModalLoop(HWND, const std::function<bool()>&) {
    return ModalLoopEnd::Refused;
}
int RunMessageLoop() {
    return 0;
}
int GetModalDepth() {
    return 0;
}
HWND GetInnermostModalWindow() {
    return nullptr;
}
StallHandler SetStallHandler(StallHandler) {
    return {};
}
// The constructor keeps the handler that was in place and the destructor puts it back, so nested
// scopes have to end in reverse order of creation.
ScopedStallHandler::ScopedStallHandler(StallHandler h)
    : m_previous(SetStallHandler(std::move(h))) {}
ScopedStallHandler::~ScopedStallHandler() {
    SetStallHandler(std::move(m_previous));
}
int AddIdleHook(std::function<bool()>) {
    return 0;
}
void RemoveIdleHook(int) {}
void ManualClock::Install(ULONGLONG) {}
void ManualClock::Uninstall() {}
bool ManualClock::IsInstalled() {
    return false;
}
void ManualClock::Advance(DWORD) {}
void ManualClock::SetLocalTime(const SYSTEMTIME&) {}
void ManualClock::SetAutoAdvance(bool) {}
// The function is not run and the thread id behind the second argument is not written, so a caller
// must test the handle before using the id.
HANDLE StartThread(std::function<DWORD()>, DWORD*) {
    return nullptr;
}
std::vector<FileFilter> ParseFileFilter(const std::wstring&) {
    return {};
}
IOperator* SetOperator(IOperator*) {
    return nullptr;
}
IOperator* GetOperator() {
    return nullptr;
}
int AsyncOperator::AskMessageBox(const MessageBoxQuestion&) {
    return IDCANCEL;
}
// An empty optional means no answer, which differs from an answer holding an empty path. It
// corresponds to IDCANCEL from the message box.
std::optional<std::wstring> AsyncOperator::AskFileDialog(const FileDialogQuestion&) {
    return {};
}
void SetAppName(std::wstring) {}
void SetWndHandleResolver(std::function<HWND(CWnd*)>) {}
// The sink is moved into the object; no operator is replaced, so there is no previous one to
// remember.
ScriptedOperator::ScriptedOperator(FailureSink sink)
    : m_sink(std::move(sink)), m_previous(nullptr) {}
ScriptedOperator::~ScriptedOperator() {}
void ScriptedOperator::SetKeyLookup(std::function<std::wstring(const std::wstring&)>) {}
void ScriptedOperator::ExpectMessageBox(std::wstring, int) {}
void ScriptedOperator::ExpectFileDialog(std::wstring, std::optional<std::wstring>) {}
std::vector<ScriptedOperator::Entry> ScriptedOperator::Transcript() const {
    return {};
}
std::wstring ScriptedOperator::TranscriptText() const {
    return {};
}
size_t ScriptedOperator::PendingAnswers() const {
    return 0;
}
int ScriptedOperator::AskMessageBox(const MessageBoxQuestion&) {
    return IDCANCEL;
}
std::optional<std::wstring> ScriptedOperator::AskFileDialog(const FileDialogQuestion&) {
    return {};
}
std::wstring AnswerName(int) {
    return {};
}
std::string Utf8(const std::wstring&) {
    return {};
}
}  // namespace platform

BOOL IsWindow(HWND) {
    return FALSE;
}
// The process id behind the pointer is left unwritten; 0 is the Win32 result for failure.
DWORD GetWindowThreadProcessId(HWND, LPDWORD) {
    return 0;
}
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
BOOL PostThreadMessage(DWORD, UINT, WPARAM, LPARAM) {
    return FALSE;
}
void PostQuitMessage(int) {}
// FALSE is what GetMessage returns for WM_QUIT, so a standard message loop ends at its first call.
// The MSG is not filled in.
BOOL GetMessage(MSG*, HWND, UINT, UINT) {
    return FALSE;
}
BOOL PeekMessage(MSG*, HWND, UINT, UINT, UINT) {
    return FALSE;
}
LRESULT DispatchMessage(const MSG*) {
    return 0;
}
BOOL TranslateMessage(const MSG*) {
    return FALSE;
}
// A timer id of 0 is the Win32 sign that no timer was created.
UINT_PTR SetTimer(HWND, UINT_PTR, UINT, void*) {
    return 0;
}
BOOL KillTimer(HWND, UINT_PTR) {
    return FALSE;
}
// The tick count stands still and Sleep returns at once, so a loop waiting for elapsed ticks would
// not finish.
DWORD GetTickCount() {
    return 0;
}
ULONGLONG GetTickCount64() {
    return 0;
}
void Sleep(DWORD) {}
void GetLocalTime(SYSTEMTIME* t) {
    *t = SYSTEMTIME{};
}
// The arguments are not kept; the getters below return fixed values whatever date was passed.
CTime::CTime(int, int, int, int, int, int) {}
CTime::CTime(const SYSTEMTIME&) {}
CTime CTime::GetCurrentTime() {
    return {};
}
int CTime::GetYear() const {
    return 1970;
}
int CTime::GetMonth() const {
    return 1;
}
int CTime::GetDay() const {
    return 1;
}
int CTime::GetHour() const {
    return 0;
}
int CTime::GetMinute() const {
    return 0;
}
int CTime::GetSecond() const {
    return 0;
}
// CTime counts weekdays from Sunday as 1, so 5 is Thursday, which fits the fixed date of 1 January
// 1970.
int CTime::GetDayOfWeek() const {
    return 5;
}
// The span is not added, so the sum equals the original time.
CTime CTime::operator+(const CTimeSpan&) const {
    return *this;
}
DWORD GetLastError() {
    return 0;
}
void SetLastError(DWORD) {}
// Win32 reports a failed event or mutex creation with a null handle, not with
// INVALID_HANDLE_VALUE.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCWSTR) {
    return nullptr;
}
BOOL SetEvent(HANDLE) {
    return FALSE;
}
BOOL ResetEvent(HANDLE) {
    return FALSE;
}
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR) {
    return nullptr;
}
HANDLE OpenMutex(DWORD, BOOL, LPCWSTR) {
    return nullptr;
}
BOOL ReleaseMutex(HANDLE) {
    return FALSE;
}
BOOL CloseHandle(HANDLE) {
    return FALSE;
}
// Both wait functions return at once whatever time-out is given, even INFINITE.
DWORD WaitForSingleObject(HANDLE, DWORD) {
    return WAIT_FAILED;
}
DWORD WaitForMultipleObjects(DWORD, const HANDLE*, BOOL, DWORD) {
    return WAIT_FAILED;
}
CSyncObject::~CSyncObject() {}
BOOL CSyncObject::Lock(DWORD) {
    return FALSE;
}
CEvent::CEvent(BOOL, BOOL, LPCWSTR, LPSECURITY_ATTRIBUTES) {}
BOOL CEvent::SetEvent() {
    return FALSE;
}
BOOL CEvent::ResetEvent() {
    return FALSE;
}
CMutex::CMutex(BOOL, LPCWSTR, LPSECURITY_ATTRIBUTES) {}
BOOL CMutex::Unlock() {
    return FALSE;
}
// The object pointer is stored, but the request for an initial lock is not carried out. The
// destructor therefore has nothing to release.
CSingleLock::CSingleLock(CSyncObject* o, BOOL) : m_object(o) {}
CSingleLock::~CSingleLock() {}
BOOL CSingleLock::Lock(DWORD) {
    return FALSE;
}
BOOL CSingleLock::Unlock() {
    return FALSE;
}
// Non-zero, because Win32 does not use 0 as a thread id.
DWORD GetCurrentThreadId() {
    return 1;
}
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD) {
    return nullptr;
}
// This is (DWORD)-1, the Win32 failure value. A result of 0 would mean that the thread had not
// been suspended. CWinThread::ResumeThread follows the same convention.
DWORD ResumeThread(HANDLE) {
    return 0xFFFFFFFF;
}
BOOL GetExitCodeThread(HANDLE, LPDWORD) {
    return FALSE;
}
CWinThread::~CWinThread() {}
DWORD CWinThread::ResumeThread() {
    return 0xFFFFFFFF;
}
CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPSECURITY_ATTRIBUTES) {
    return nullptr;
}
// An empty string rather than null, so the result can be used as text without a check.
LPCWSTR AfxGetAppName() {
    return L"";
}
int MessageBox(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDCANCEL;
}
int AfxMessageBox(LPCWSTR, UINT, UINT) {
    return IDCANCEL;
}
// Only the open-or-save flag and the parent are kept. DoModal answers IDCANCEL, and the name
// getters return empty strings.
CFileDialog::CFileDialog(BOOL o, LPCWSTR, LPCWSTR, DWORD, LPCWSTR, CWnd* p)
    : m_open(o), m_parent(p) {}
INT_PTR CFileDialog::DoModal() {
    return IDCANCEL;
}
std::wstring CFileDialog::GetFileName() const {
    return {};
}
std::wstring CFileDialog::GetFileExt() const {
    return {};
}
std::wstring CFileDialog::GetFileTitle() const {
    return {};
}
std::wstring CFileDialog::GetFolderPath() const {
    return {};
}
