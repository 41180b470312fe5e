// Numeric values of the style, key and button-id names scripts use, so a
// script needs no system header.
#include <unordered_map>

#include "tools/rescomp/rescomp.h"

namespace rescomp {
namespace {

// Pairs one script-visible name with its numeric value. Plain constexpr structs let the whole
// table be a compile-time array, and BuiltinConstant only builds its hash map from that array on
// first use.
struct Entry {
    // Points at a string literal with static storage, so the pointer stays valid for the whole
    // program. When the table is built, each name is copied into a std::string key, and the map
    // never keeps this pointer. Lookups compare whole names and are case-sensitive, so "ws_popup"
    // does not match "WS_POPUP".
    const char* name;
    // Uses a 64-bit signed type so both ends of the range fit without wrapping. WS_POPUP's hex
    // literal 0x80000000 has type unsigned int and becomes 2147483648 here, not a negative 32-bit
    // value. IDC_STATIC keeps its -1. An int field would turn the first into a negative number and
    // change how scripts compare or combine it.
    int64_t value;
};

constexpr Entry kConstants[] = {
    // Window styles.
    // clang-format off
    {"WS_OVERLAPPED", 0x00000000}, {"WS_TILED", 0x00000000}, {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000}, {"WS_CHILDWINDOW", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
    {"WS_ICONIC", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000}, {"WS_SIZEBOX", 0x00040000}, {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_TILEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000},
    // clang-format on
    // Extended window styles.
    // clang-format off
    {"WS_EX_DLGMODALFRAME", 0x00000001}, {"WS_EX_NOPARENTNOTIFY", 0x00000004}, {"WS_EX_TOPMOST", 0x00000008},
    {"WS_EX_ACCEPTFILES", 0x00000010}, {"WS_EX_TRANSPARENT", 0x00000020}, {"WS_EX_TOOLWINDOW", 0x00000080},
    {"WS_EX_WINDOWEDGE", 0x00000100}, {"WS_EX_CLIENTEDGE", 0x00000200}, {"WS_EX_CONTEXTHELP", 0x00000400},
    {"WS_EX_RIGHT", 0x00001000}, {"WS_EX_LEFT", 0x00000000}, {"WS_EX_RTLREADING", 0x00002000},
    {"WS_EX_LTRREADING", 0x00000000}, {"WS_EX_LEFTSCROLLBAR", 0x00004000}, {"WS_EX_RIGHTSCROLLBAR", 0x00000000},
    {"WS_EX_CONTROLPARENT", 0x00010000}, {"WS_EX_STATICEDGE", 0x00020000}, {"WS_EX_APPWINDOW", 0x00040000},
    {"WS_EX_OVERLAPPEDWINDOW", 0x00000300}, {"WS_EX_PALETTEWINDOW", 0x00000188},
    {"WS_EX_NOANIMATION", 0x04000000}, {"WS_EX_INK", 0x10000000}, {"WS_EX_ABOVESTARTUP", 0x20000000},
    {"WS_EX_NODRAG", 0x40000000}, {"WS_EX_CAPTIONOKBTN", 0x80000000},
    // clang-format on
    // Dialog styles.
    // clang-format off
    {"DS_ABSALIGN", 0x0001}, {"DS_SYSMODAL", 0x0002}, {"DS_3DLOOK", 0x0004}, {"DS_FIXEDSYS", 0x0008},
    {"DS_NOFAILCREATE", 0x0010}, {"DS_LOCALEDIT", 0x0020}, {"DS_SETFONT", 0x0040}, {"DS_MODALFRAME", 0x0080},
    {"DS_NOIDLEMSG", 0x0100}, {"DS_SETFOREGROUND", 0x0200}, {"DS_CONTROL", 0x0400}, {"DS_CENTER", 0x0800},
    {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x0048},
    // clang-format on
    // Edit styles.
    // clang-format off
    {"ES_LEFT", 0x0000}, {"ES_CENTER", 0x0001}, {"ES_RIGHT", 0x0002}, {"ES_MULTILINE", 0x0004},
    {"ES_UPPERCASE", 0x0008}, {"ES_LOWERCASE", 0x0010}, {"ES_PASSWORD", 0x0020}, {"ES_AUTOVSCROLL", 0x0040},
    {"ES_AUTOHSCROLL", 0x0080}, {"ES_NOHIDESEL", 0x0100}, {"ES_COMBOBOX", 0x0200}, {"ES_OEMCONVERT", 0x0400},
    {"ES_READONLY", 0x0800}, {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
    // clang-format on
    // Button styles.
    // clang-format off
    {"BS_PUSHBUTTON", 0x0000}, {"BS_DEFPUSHBUTTON", 0x0001}, {"BS_CHECKBOX", 0x0002}, {"BS_AUTOCHECKBOX", 0x0003},
    {"BS_RADIOBUTTON", 0x0004}, {"BS_3STATE", 0x0005}, {"BS_AUTO3STATE", 0x0006}, {"BS_GROUPBOX", 0x0007},
    {"BS_USERBUTTON", 0x0008}, {"BS_AUTORADIOBUTTON", 0x0009}, {"BS_PUSHBOX", 0x000A}, {"BS_OWNERDRAW", 0x000B},
    {"BS_TYPEMASK", 0x000F}, {"BS_LEFTTEXT", 0x0020}, {"BS_RIGHTBUTTON", 0x0020}, {"BS_TEXT", 0x0000},
    {"BS_ICON", 0x0040}, {"BS_BITMAP", 0x0080}, {"BS_LEFT", 0x0100}, {"BS_RIGHT", 0x0200}, {"BS_CENTER", 0x0300},
    {"BS_TOP", 0x0400}, {"BS_BOTTOM", 0x0800}, {"BS_VCENTER", 0x0C00}, {"BS_PUSHLIKE", 0x1000},
    {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
    // clang-format on
    // Static styles.
    // clang-format off
    {"SS_LEFT", 0x0000}, {"SS_CENTER", 0x0001}, {"SS_RIGHT", 0x0002}, {"SS_ICON", 0x0003},
    {"SS_BLACKRECT", 0x0004}, {"SS_GRAYRECT", 0x0005}, {"SS_WHITERECT", 0x0006}, {"SS_BLACKFRAME", 0x0007},
    {"SS_GRAYFRAME", 0x0008}, {"SS_WHITEFRAME", 0x0009}, {"SS_USERITEM", 0x000A}, {"SS_SIMPLE", 0x000B},
    {"SS_LEFTNOWORDWRAP", 0x000C}, {"SS_OWNERDRAW", 0x000D}, {"SS_BITMAP", 0x000E}, {"SS_ENHMETAFILE", 0x000F},
    {"SS_ETCHEDHORZ", 0x0010}, {"SS_ETCHEDVERT", 0x0011}, {"SS_ETCHEDFRAME", 0x0012}, {"SS_TYPEMASK", 0x001F},
    {"SS_REALSIZECONTROL", 0x0040}, {"SS_NOPREFIX", 0x0080}, {"SS_NOTIFY", 0x0100}, {"SS_CENTERIMAGE", 0x0200},
    {"SS_RIGHTJUST", 0x0400}, {"SS_REALSIZEIMAGE", 0x0800}, {"SS_SUNKEN", 0x1000}, {"SS_EDITCONTROL", 0x2000},
    {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000}, {"SS_WORDELLIPSIS", 0xC000},
    // clang-format on
    // List box styles.
    // clang-format off
    {"LBS_NOTIFY", 0x0001}, {"LBS_SORT", 0x0002}, {"LBS_NOREDRAW", 0x0004}, {"LBS_MULTIPLESEL", 0x0008},
    {"LBS_OWNERDRAWFIXED", 0x0010}, {"LBS_OWNERDRAWVARIABLE", 0x0020}, {"LBS_HASSTRINGS", 0x0040},
    {"LBS_USETABSTOPS", 0x0080}, {"LBS_NOINTEGRALHEIGHT", 0x0100}, {"LBS_MULTICOLUMN", 0x0200},
    {"LBS_WANTKEYBOARDINPUT", 0x0400}, {"LBS_EXTENDEDSEL", 0x0800}, {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NODATA", 0x2000}, {"LBS_NOSEL", 0x4000}, {"LBS_COMBOBOX", 0x8000}, {"LBS_STANDARD", 0x00A00003},
    // clang-format on
    // Combo box styles.
    // clang-format off
    {"CBS_SIMPLE", 0x0001}, {"CBS_DROPDOWN", 0x0002}, {"CBS_DROPDOWNLIST", 0x0003},
    {"CBS_OWNERDRAWFIXED", 0x0010}, {"CBS_OWNERDRAWVARIABLE", 0x0020}, {"CBS_AUTOHSCROLL", 0x0040},
    {"CBS_OEMCONVERT", 0x0080}, {"CBS_SORT", 0x0100}, {"CBS_HASSTRINGS", 0x0200},
    {"CBS_NOINTEGRALHEIGHT", 0x0400}, {"CBS_DISABLENOSCROLL", 0x0800}, {"CBS_UPPERCASE", 0x2000},
    // clang-format on
    {"CBS_LOWERCASE", 0x4000},
    // Scroll bar styles.
    // clang-format off
    {"SBS_HORZ", 0x0000}, {"SBS_VERT", 0x0001}, {"SBS_TOPALIGN", 0x0002}, {"SBS_LEFTALIGN", 0x0002},
    {"SBS_BOTTOMALIGN", 0x0004}, {"SBS_RIGHTALIGN", 0x0004}, {"SBS_SIZEBOXTOPLEFTALIGN", 0x0002},
    {"SBS_SIZEBOXBOTTOMRIGHTALIGN", 0x0004}, {"SBS_SIZEBOX", 0x0008}, {"SBS_SIZEGRIP", 0x0010},
    // clang-format on
    // List view, tab control, track bar, progress bar, date-time picker and month calendar styles.
    // clang-format off
    {"LVS_ICON", 0x0000}, {"LVS_REPORT", 0x0001}, {"LVS_SMALLICON", 0x0002}, {"LVS_LIST", 0x0003},
    {"LVS_TYPEMASK", 0x0003}, {"LVS_SINGLESEL", 0x0004}, {"LVS_SHOWSELALWAYS", 0x0008},
    {"LVS_SORTASCENDING", 0x0010}, {"LVS_SORTDESCENDING", 0x0020}, {"LVS_SHAREIMAGELISTS", 0x0040},
    {"LVS_NOLABELWRAP", 0x0080}, {"LVS_AUTOARRANGE", 0x0100}, {"LVS_EDITLABELS", 0x0200},
    {"LVS_OWNERDRAWFIXED", 0x0400}, {"LVS_ALIGNTOP", 0x0000}, {"LVS_ALIGNLEFT", 0x0800},
    {"LVS_OWNERDATA", 0x1000}, {"LVS_NOSCROLL", 0x2000}, {"LVS_NOCOLUMNHEADER", 0x4000},
    // clang-format on
    {"LVS_NOSORTHEADER", 0x8000},
    // clang-format off
    {"TCS_SCROLLOPPOSITE", 0x0001}, {"TCS_BOTTOM", 0x0002}, {"TCS_RIGHT", 0x0002}, {"TCS_MULTISELECT", 0x0004},
    {"TCS_FLATBUTTONS", 0x0008}, {"TCS_FORCEICONLEFT", 0x0010}, {"TCS_FORCELABELLEFT", 0x0020},
    {"TCS_HOTTRACK", 0x0040}, {"TCS_VERTICAL", 0x0080}, {"TCS_TABS", 0x0000}, {"TCS_BUTTONS", 0x0100},
    {"TCS_SINGLELINE", 0x0000}, {"TCS_MULTILINE", 0x0200}, {"TCS_RIGHTJUSTIFY", 0x0000},
    {"TCS_FIXEDWIDTH", 0x0400}, {"TCS_RAGGEDRIGHT", 0x0800}, {"TCS_FOCUSONBUTTONDOWN", 0x1000},
    {"TCS_OWNERDRAWFIXED", 0x2000}, {"TCS_TOOLTIPS", 0x4000}, {"TCS_FOCUSNEVER", 0x8000},
    {"TBS_AUTOTICKS", 0x0001}, {"TBS_VERT", 0x0002}, {"TBS_HORZ", 0x0000}, {"TBS_TOP", 0x0004},
    {"TBS_BOTTOM", 0x0000}, {"TBS_LEFT", 0x0004}, {"TBS_RIGHT", 0x0000}, {"TBS_BOTH", 0x0008},
    {"TBS_NOTICKS", 0x0010}, {"TBS_ENABLESELRANGE", 0x0020}, {"TBS_FIXEDLENGTH", 0x0040},
    {"TBS_NOTHUMB", 0x0080}, {"TBS_TOOLTIPS", 0x0100},
    {"PBS_SMOOTH", 0x0001}, {"PBS_VERTICAL", 0x0004},
    {"DTS_SHORTDATEFORMAT", 0x0000}, {"DTS_UPDOWN", 0x0001}, {"DTS_SHOWNONE", 0x0002},
    {"DTS_LONGDATEFORMAT", 0x0004}, {"DTS_TIMEFORMAT", 0x0009}, {"DTS_SHORTDATECENTURYFORMAT", 0x000C},
    {"DTS_APPCANPARSE", 0x0010}, {"DTS_RIGHTALIGN", 0x0020},
    {"MCS_DAYSTATE", 0x0001}, {"MCS_MULTISELECT", 0x0002}, {"MCS_WEEKNUMBERS", 0x0004},
    {"MCS_NOTODAYCIRCLE", 0x0008}, {"MCS_NOTODAY", 0x0010},
    // clang-format on
    // Dialog button ids.
    // clang-format off
    {"IDC_STATIC", -1}, {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
    {"IDYES", 6}, {"IDNO", 7}, {"IDCLOSE", 8}, {"IDHELP", 9},
    // clang-format on
    // Languages (LANGUAGE primary, sub) of the suite's locales.
    // clang-format off
    {"LANG_NEUTRAL", 0x00}, {"LANG_ENGLISH", 0x09}, {"LANG_KOREAN", 0x12}, {"LANG_RUSSIAN", 0x19},
    {"SUBLANG_NEUTRAL", 0x00}, {"SUBLANG_DEFAULT", 0x01}, {"SUBLANG_SYS_DEFAULT", 0x02},
    {"SUBLANG_ENGLISH_US", 0x01}, {"SUBLANG_KOREAN", 0x01}, {"SUBLANG_RUSSIAN_RUSSIA", 0x01},
    // clang-format on
    // Virtual keys.
    // clang-format off
    {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02}, {"VK_CANCEL", 0x03}, {"VK_MBUTTON", 0x04},
    {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_CLEAR", 0x0C}, {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10},
    {"VK_CONTROL", 0x11}, {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13}, {"VK_CAPITAL", 0x14}, {"VK_ESCAPE", 0x1B},
    {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23}, {"VK_HOME", 0x24},
    {"VK_LEFT", 0x25}, {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28}, {"VK_SELECT", 0x29},
    {"VK_PRINT", 0x2A}, {"VK_EXECUTE", 0x2B}, {"VK_SNAPSHOT", 0x2C}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
    {"VK_HELP", 0x2F}, {"VK_LWIN", 0x5B}, {"VK_RWIN", 0x5C}, {"VK_APPS", 0x5D}, {"VK_SLEEP", 0x5F},
    {"VK_NUMPAD0", 0x60}, {"VK_NUMPAD1", 0x61}, {"VK_NUMPAD2", 0x62}, {"VK_NUMPAD3", 0x63},
    {"VK_NUMPAD4", 0x64}, {"VK_NUMPAD5", 0x65}, {"VK_NUMPAD6", 0x66}, {"VK_NUMPAD7", 0x67},
    {"VK_NUMPAD8", 0x68}, {"VK_NUMPAD9", 0x69}, {"VK_MULTIPLY", 0x6A}, {"VK_ADD", 0x6B},
    {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E}, {"VK_DIVIDE", 0x6F},
    {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73}, {"VK_F5", 0x74}, {"VK_F6", 0x75},
    {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78}, {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B},
    {"VK_F13", 0x7C}, {"VK_F14", 0x7D}, {"VK_F15", 0x7E}, {"VK_F16", 0x7F}, {"VK_F17", 0x80},
    {"VK_F18", 0x81}, {"VK_F19", 0x82}, {"VK_F20", 0x83}, {"VK_F21", 0x84}, {"VK_F22", 0x85},
    {"VK_F23", 0x86}, {"VK_F24", 0x87}, {"VK_NUMLOCK", 0x90}, {"VK_SCROLL", 0x91},
    {"VK_LSHIFT", 0xA0}, {"VK_RSHIFT", 0xA1}, {"VK_LCONTROL", 0xA2}, {"VK_RCONTROL", 0xA3},
    {"VK_LMENU", 0xA4}, {"VK_RMENU", 0xA5}, {"VK_OEM_1", 0xBA}, {"VK_SEMICOLON", 0xBA},
    {"VK_OEM_PLUS", 0xBB}, {"VK_EQUAL", 0xBB}, {"VK_OEM_COMMA", 0xBC}, {"VK_COMMA", 0xBC},
    {"VK_OEM_MINUS", 0xBD}, {"VK_HYPHEN", 0xBD}, {"VK_OEM_PERIOD", 0xBE}, {"VK_PERIOD", 0xBE},
    {"VK_OEM_2", 0xBF}, {"VK_SLASH", 0xBF}, {"VK_OEM_3", 0xC0}, {"VK_BACKQUOTE", 0xC0},
    {"VK_OEM_4", 0xDB}, {"VK_LBRACKET", 0xDB}, {"VK_OEM_5", 0xDC}, {"VK_BACKSLASH", 0xDC},
    {"VK_OEM_6", 0xDD}, {"VK_RBRACKET", 0xDD}, {"VK_OEM_7", 0xDE}, {"VK_APOSTROPHE", 0xDE},
    // clang-format on
    // The preprocessor's own mark, as scripts test it.
    {"RC_INVOKED", 1},
};

}  // namespace

// Resolves a name that a script uses to its numeric value, or returns std::nullopt when the name
// is not in the table. Callers must treat nullopt as "not a built-in" rather than as zero, because
// several real entries are zero, such as WS_OVERLAPPED, ES_LEFT and BS_PUSHBUTTON. Example:
// "WS_POPUP" yields 2147483648, "IDCANCEL" yields 2, and "IDcancel" yields nullopt because
// matching is exact.
std::optional<int64_t> BuiltinConstant(const std::string& name) {
    // The map is a function-local static. It is built once, on the first call, and reused by every
    // later call. C++ guarantees this initialization runs once even if several threads make the
    // first call at the same time. After that the map is const and only read. Each lookup then
    // costs one hash probe instead of a scan of the whole array.
    static const std::unordered_map<std::string, int64_t> table = [] {
        std::unordered_map<std::string, int64_t> t;
        // emplace leaves an existing key untouched. If a name were listed twice in kConstants, its
        // first value would win and the later one would be ignored. Adding an entry under a name
        // that already exists therefore has no effect on lookups.
        for (const Entry& e : kConstants) t.emplace(e.name, e.value);
        return t;
    }();
    // The lookup uses find, which only reads. operator[] is not available on a const map, and on a
    // mutable map it would insert a zero-valued key for every unknown name.
    auto it = table.find(name);
    // An unknown name returns nullopt, so the caller can choose its own handling, such as an error
    // or another lookup, without a real value being mistaken for a miss.
    if (it == table.end()) return std::nullopt;
    // The stored int64_t is converted implicitly into an engaged std::optional. A found value of
    // zero still counts as present.
    return it->second;
}

}  // namespace rescomp
