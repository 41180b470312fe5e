// The device's clipboard (platform/user/shell/clipboard.h).
#pragma once
#include "platform/user/shell/clipboard.h"
#include "platform/user/user.h"
