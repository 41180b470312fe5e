// Ovira's texts in the device's interface language: res/ovira.rc holds its
// texts and the English and Russian variants, and the resource lookup takes
// the interface language's.
#pragma once
#include "platform/classlib/cstring.h"

// String `id` of Ovira's resources (empty when missing; it may hold zeros,
// as a file dialog's filter does).
CString OviraText(UINT id);
