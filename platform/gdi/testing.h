// Test hooks for drawing: a recorder of what was drawn, and a fixed-advance
// font that makes text measurement deterministic.
#pragma once
#include <cstddef>

#include "platform/gdi/recorder.h"
#include "platform/gdi/test_font.h"

namespace gdi::testing {

// Number of live GDI objects (not counting stock objects), to find leaks.
size_t LiveObjectCount();

}  // namespace gdi::testing
