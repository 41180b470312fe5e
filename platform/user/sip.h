// The input panel (platform/user/shell/sip.h).
#pragma once
#include "platform/user/shell/sip.h"
#include "platform/user/user.h"
