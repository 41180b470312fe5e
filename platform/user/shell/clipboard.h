// The device's clipboard, shared by its processes. Data handed to
// SetClipboardData is a LocalAlloc block, which the clipboard takes over; a
// null block promises the format for later (WM_RENDERFORMAT goes to the
// owner when someone asks for it, WM_RENDERALLFORMATS when the owner window
// is destroyed). GetClipboardData returns a block the clipboard keeps.
#pragma once
#include <cstdint>
#include <string>

#include "platform/user/tree/tree.h"

constexpr UINT CF_TEXT = 1, CF_BITMAP = 2, CF_DIB = 8, CF_UNICODETEXT = 13;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
BOOL IsClipboardFormatAvailable(UINT format);
UINT RegisterClipboardFormatW(LPCWSTR name);
int GetClipboardFormatNameW(UINT format, LPWSTR buf, int cchMax);
HWND GetClipboardOwner();

namespace user::clipboard {

// The most one format may hold.
constexpr size_t kMaxFormatBytes = 64u << 20;

// For the desktop bridge: a change counter, and plain text in and out.
uint64_t Sequence();
bool GetText(std::u16string* text);
void PutText(const std::u16string& text);
// Bumped each time this process writes the clipboard, without a look at
// the file: a desktop bridge hands a Copy on at once.
uint64_t WritesHere();
// The desktop bridge's memory of what it handed the desktop: `text` was the
// device clipboard's text as it is now. CameFromTheDevice tells, of text the
// desktop offers, whether it is that same text with the device clipboard
// unchanged since (its richer formats, a spreadsheet's formulas, are kept
// then rather than replaced by the text). Shared by the device's processes.
void NoteExported(const std::u16string& text);
bool CameFromTheDevice(const std::u16string& text);
// Called by DestroyWindow: the owner renders what it only promised.
void OwnerDestroyed(HWND hwnd);

}  // namespace user::clipboard
