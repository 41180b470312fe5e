// Lexshift: brings the device's registry texts, shortcuts, folders, programs
// and help pages into line with the interface language, English (1033) or
// Russian (1049). It runs without a window and reports through its exit code.
#pragma once
#include <string>

#include "platform/base/types.h"

namespace lexshift {

// Registry: HKEY_CURRENT_USER "MUI" holds the current language ("CurLang"),
// HKEY_LOCAL_MACHINE "SOFTWARE\Quillon\Lexshift" the language of the last
// switch ("LastMUILang", written by the scripts) and, when the file
// operations are wanted, "DoFileOps" (any type, any content).
constexpr char16_t kMuiKey[] = u"MUI";
constexpr char16_t kCurrentLanguage[] = u"CurLang";
constexpr char16_t kLexshiftKey[] = u"SOFTWARE\\Quillon\\Lexshift";
constexpr char16_t kLastLanguage[] = u"LastMUILang";
constexpr char16_t kDoFileOps[] = u"DoFileOps";

// The user's choice in the utility (--language): "en" or "ru" switch to
// that language and keep it at every start; "desktop" follows the desktop's
// language again (LC_ALL, LC_MESSAGES, LANG) from now on. False for any
// other word.
bool ChooseLanguage(const std::string& choice);

// The program: 0 when nothing had to be done or everything succeeded, 1
// otherwise (a missing current language ends it with 1 before anything
// changes).
int LexshiftMain();

// Runs the registry script of the current language (the Russian one for
// 1049, the English one for any other), with %CURRENT_MUI_LANGID% the
// current language in decimal; fails when there is no current language.
HRESULT ApplyLanguageScript();

}  // namespace lexshift
