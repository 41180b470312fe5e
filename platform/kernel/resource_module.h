// The layout of a compiled resource module. tools/rescomp writes one constant
// ResourceModule per script; only platform/kernel/resource.cpp reads it.
// Everything here is constant-initialised (no code runs at start-up), so a
// module can be used from any static initialiser.
#pragma once
#include <cstddef>

#include "platform/kernel/resource_templates.h"

struct ResourceString {
    UINT id;
    UINT length;  // in UTF-16 units; the text is also NUL-terminated
    const char16_t* text;
};

struct ResourceAccelerators {
    ResourceName name;
    AcceleratorTable table;
};

struct ResourceFile {
    ResourceName type;  // RT_BITMAP / RT_ICON / RT_RCDATA by number, or a script-named type
    ResourceName name;
    const char* bytes;
    size_t size;
};

struct ResourceModule {
    const char* moduleName;
    const ResourceString* strings;  // ascending id, no duplicates
    size_t stringCount;
    const ResourceAccelerators* accelerators;
    size_t acceleratorCount;
    const MenuTemplate* menus;
    size_t menuCount;
    const DialogTemplate* dialogs;
    size_t dialogCount;
    const ResourceFile* files;
    size_t fileCount;
    // The script's LANGUAGE (MAKELANGID), 0 when it named none.
    LANGID language = 0;
    // The resources of the script's other LANGUAGE blocks, each a module of
    // its own without variants. Lookups in the base module try the variant
    // of the interface language first, then the base, then the others.
    const ResourceModule* variants = nullptr;
    size_t variantCount = 0;
};
