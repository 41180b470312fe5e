// Compiled resources. Each program or library keeps its resource script in
// `<folder>/res/<name>.rc`; tools/rescomp turns it into tables compiled into the
// binary (CMake: suite_resources(target path/to/name.rc NAME name)), reached
// through `HINSTANCE nameResourceModule()`, which the generated source defines.
#pragma once
#include <string>

#include "platform/base/types.h"

struct ResourceModule;
using HINSTANCE = const ResourceModule*;
using HMODULE = HINSTANCE;

// Copies string `id` into buf (at most cchBufferMax-1 units, terminated) and
// returns its length; 0 when the module has no such string.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buf, int cchBufferMax);
// The whole string, or empty when missing.
std::u16string LoadStringText(HINSTANCE module, UINT id);
