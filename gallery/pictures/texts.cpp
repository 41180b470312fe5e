/*
 * Loads resource string `id` as a CString of its full length, embedded zeros kept.
 */
#include "gallery/pictures/texts.h"

#include "platform/kernel/resource.h"

HINSTANCE oviraResourceModule();

CString OviraText(UINT id) {
    const std::u16string text = LoadStringText(oviraResourceModule(), id);
    return CString(text.c_str(), int(text.size()));
}
