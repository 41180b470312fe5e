/*
 * Checks whether the interface language has changed since the last switch and, if so, brings the
 * device into line with it. The current language comes from HKEY_CURRENT_USER "MUI" "CurLang", and
 * is 0 when missing. The last language comes from "LastMUILang", and is English when missing.
 * LexshiftMain compares the two and stops at once when they are equal. Otherwise it runs the
 * registry script, and only after that the file-operation table. ChooseLanguage writes or releases
 * the user's choice; main calls it before LexshiftMain, so the switch sees the new CurLang.
 */
#include "utilities/lexshift/lexshift.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/registrar.h"
#include "platform/kernel/registry.h"
#include "utilities/lexshift/fileop_table.h"
#include "utilities/lexshift/lexshift_ids.h"

HINSTANCE lexshiftResourceModule();

namespace lexshift {
namespace {

// A missing CurLang gives 0, which ApplyLanguageScript refuses with E_FAIL.
DWORD CurrentLanguage() { return registry::ReadDword(HKEY_CURRENT_USER, kMuiKey, kCurrentLanguage).value_or(0); }

// With no recorded switch the device counts as English. A first run with CurLang 1033 then does
// nothing, and one with 1049 switches.
DWORD LastLanguage() { return registry::ReadDword(HKEY_LOCAL_MACHINE, kLexshiftKey, kLastLanguage).value_or(kEnglish); }

// Only whether the value exists matters; its type and content are never read.
bool FileOperationsWanted() { return registry::ReadValue(HKEY_LOCAL_MACHINE, kLexshiftKey, kDoFileOps).has_value(); }

}  // namespace

HRESULT ApplyLanguageScript() {
    const DWORD language = CurrentLanguage();
    if (language == 0) return E_FAIL;
    // Turns the number into UTF-16 digits, for example 1049 into u"1049", for the
    // %CURRENT_MUI_LANGID% substitution.
    const std::u16string decimal = [&] {
        std::u16string s;
        for (char c : std::to_string(language)) s += char16_t(c);
        return s;
    }();
    const UINT script = language == kRussian ? IDR_SCRIPT_RUSSIAN : IDR_SCRIPT_ENGLISH;
    // Only the program's own scripts are ever run.
    return registrar::RegisterResource(lexshiftResourceModule(), script, {{u"CURRENT_MUI_LANGID", decimal}});
}

bool ChooseLanguage(const std::string& choice) {
    if (choice == "desktop") {
        nls::SetChosenLanguage(std::nullopt);
        const auto variable = [](const char* name) -> const char* { return std::getenv(name); };
        nls::FollowHostLanguages(nls::HostLanguagesOf(variable));
        return true;
    }
    DWORD language = 0;
    if (choice == "en") language = kEnglish;
    if (choice == "ru") language = kRussian;
    if (!language) return false;
    registry::WriteDword(HKEY_CURRENT_USER, kMuiKey, kCurrentLanguage, language);
    nls::SetChosenLanguage(LANGID(language));
    return true;
}

int LexshiftMain() {
    const DWORD oldLanguage = LastLanguage();
    const DWORD newLanguage = CurrentLanguage();
    if (oldLanguage == newLanguage) return 0;
    // The script runs before the file operations, and a failed script returns 1 before any file is
    // touched.
    if (FAILED(ApplyLanguageScript())) return 1;
    if (FileOperationsWanted() && !RunFileOperations(oldLanguage, newLanguage, FileOperationTable())) return 1;
    return 0;
}

}  // namespace lexshift
