// The command line other programs start Addrix with: VERB,FIELD,VALUE.
// "NAME" and "TEL" show the first contact whose full name starts with VALUE
// or one of whose numbers holds it; "NEW" opens a new contact with VALUE in
// the telephone row FIELD names. It is outside input: any length, only
// compared, never a path or a program.
#pragma once
#include "platform/classlib/cstring.h"

namespace addrix {

struct CommandLineItems {
    CString verb, field, value;
};

// Trimmed, then split at the first comma and the next: VERB before the
// first, FIELD between them, VALUE after the second (it may hold commas).
// Without a second comma VALUE is the whole trimmed line and FIELD is
// empty; VERB is empty only without any comma.
CommandLineItems SplitCommandLine(const CString& line);

// The editor row a "NEW" field key fills (keys compared with regard to
// case); -1 for any other key.
int NewFieldRow(const CString& key);

// A telephone number without "(", ")", "-", "/", "," and blanks.
CString CleanTelNumber(const CString& number);

// The second start hands its command line to the running program in a
// WM_COPYDATA of this kind: the line's UTF-16 code units, little-endian.
constexpr ULONG_PTR kCopyDataCommandLine = 0x41445258;  // "ADRX"

}  // namespace addrix
