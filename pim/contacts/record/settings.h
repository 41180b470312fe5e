// Addrix's settings: REG_SZ decimal and plain texts under
// HKEY_LOCAL_MACHINE "Software\Quorvant\ORVO\Contact" (the key the category
// list shares). Info1 shows the letter tabs, Info2 draws the list bold,
// Info3 is the list layout; Country is the default of a new contact's
// address countries; Region (the area code) is kept and written only.
#pragma once
#include "platform/classlib/cstring.h"

namespace addrix {

// The list layouts: what the two columns show.
enum ListLayout : int {
    kLayoutNameCompany = 3248,
    kLayoutCompanyName = 3249,
    kLayoutNameWorkTel = 3250,
    kLayoutNameHomeTel = 3251,
    kLayoutNameMobileTel = 3252,
    kLayoutNameEmail = 3253,
};
constexpr bool IsListLayout(int code) { return code >= kLayoutNameCompany && code <= kLayoutNameEmail; }

struct ContactSettings {
    int showAbcTabs = 1;
    int boldList = 0;
    int layout = kLayoutNameCompany;  // as stored; the frame checks it
    CString country;                  // string 196 by default
    CString region;                   // string 197 by default
};

// The stored settings over the defaults. False when the key is missing (the
// caller then writes Region and Country at once). A value that is missing,
// longer than its buffer (20 bytes for the Info values, 256 for the texts)
// or not readable keeps its default; an Info text is read as a decimal
// number (0 when it has none).
bool ReadSettings(ContactSettings& settings);

// Info1, Info2 and Info3 as "%d" texts, creating the key when missing;
// false when it can be neither opened nor created.
bool WriteListSettings(int showAbcTabs, int boldList, int layout);

// Region or Country: at most 127 characters are kept; false when the key
// could not be opened or created or the value not written.
bool WriteRegionText(const CString& text);
bool WriteCountryText(const CString& text);

// The decimal number at the start of a text: blanks, an optional sign,
// digits; 0 without digits.
int DecimalValue(const CString& text);

}  // namespace addrix
