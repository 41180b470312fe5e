// Window classes: registered by name, each window made of one.
#include <utility>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/user/tree/state.h"

namespace user::detail {

// A class owns its background brush, except system colours and stock brushes.
void DeleteClassBrush(HBRUSH brush) {
    // Handle values of 64 or less are left alone; any larger value is passed to DeleteObject.
    if (reinterpret_cast<uintptr_t>(brush) > 64) DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

// Lookup keys are the lowercased name, so "Edit" and "EDIT" reach the same class.
std::u16string ClassKey(LPCWSTR name) { return ToLower(name); }

}  // namespace user::detail

using namespace user::detail;

ATOM RegisterClassW(const WNDCLASSW* wc) {
    // A missing struct, a null or empty name, or a missing procedure fails before the lock is
    // taken.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::u16string key = ClassKey(wc->lpszClassName);
    // A name already registered, in any case, fails rather than replacing the class, so windows
    // made of the first one keep it.
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->wc = *wc;
    cls->name = wc->lpszClassName;
    cls->wc.lpszClassName = nullptr;  // the caller's text may go away
    // The menu name pointer is dropped too, so GetClassInfoW never hands one back.
    cls->wc.lpszMenuName = nullptr;
    s.classes[key] = cls;
    // The atom is 0xC000 plus the number of classes after adding: the third class registered gets
    // 0xC003.
    return ATOM(0xC000 + s.classes.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!className) return FALSE;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::u16string key = ClassKey(className);
    auto it = s.classes.find(key);
    if (it == s.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class that any window still uses is refused, and no error code is set.
    for (auto& [h, w] : s.windows)
        if (w->cls == it->second) return FALSE;  // still in use
    DeleteClassBrush(it->second->wc.hbrBackground);
    s.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, LPWNDCLASSW out) {
    if (!className || !out) return FALSE;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.classes.find(ClassKey(className));
    if (it == s.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = it->second->wc;
    // The stored copy has no name, so the caller's pointer is put back; it spells the name as
    // passed, not as registered.
    out->lpszClassName = className;
    return TRUE;
}
