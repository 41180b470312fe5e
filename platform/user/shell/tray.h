// The taskbar's notification area: small icons that programs put there, each
// belonging to a window that hears taps on it through its callback message
// (wParam the icon's id, lParam WM_LBUTTONDOWN, then WM_LBUTTONUP).
//
// The area is the device's: each process publishes its own icons beside its
// windows (the "tray" table of platform/user/remote/remote.h), and every process's
// taskbar shows them all, so a tap reaches the owner in whichever process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/tree/tree.h"

namespace user::tray {

constexpr int kIconSize = 16;
constexpr size_t kMaxTip = 63;    // characters, as the shell's record holds them
constexpr size_t kMaxIcons = 32;  // per process

struct Icon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;  // 0: taps are not told
    std::u16string tip;
    // kIconSize x kIconSize premultiplied 0xAARRGGBB, rows top-down; empty
    // while the icon has no picture (its place shows empty).
    std::vector<uint32_t> pixels;

    bool operator==(const Icon&) const = default;
};

// This process's icons. Add refuses a window that is not one of ours, an id
// the window already uses, or one icon more than kMaxIcons; Replace and
// Remove refuse an icon that is not there. Each change is published and
// reaches the taskbars at their next refresh.
bool Add(const Icon& icon);
bool Replace(const Icon& icon);
bool Remove(HWND hwnd, UINT id);
bool Find(HWND hwnd, UINT id, Icon* out);

// Every icon of the device in the taskbar's order (by process, then as
// added); icons of windows that are gone are left out (and ours dropped).
std::vector<Icon> DeviceIcons();
// Changes whenever DeviceIcons may have changed.
uint64_t Stamp();

// The published form of a process's icons and its reading; reading checks
// everything (the text comes from another process) and keeps only icons of
// windows of process `pid`.
std::string Encode(const std::vector<Icon>& icons);
std::vector<Icon> Decode(const std::string& text, long pid);

// Forgets this process's icons (tests).
void ResetForTests();

}  // namespace user::tray
