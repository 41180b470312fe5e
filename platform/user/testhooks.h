// Test hooks for calls that would wait for a person or reach outside the
// program (platform/user/shell/testhooks.h).
#pragma once
#include "platform/user/shell/testhooks.h"
