/*
 * Checks registrar::RunScript, which reads nested root and key blocks with typed val lines, quoted
 * names, escapes and %NAME% replacements from a map, and writes them into the registry. A script
 * that fails anywhere must leave nothing written, so a sound first block followed by a bad one
 * still leaves HKCU\A absent.
 */
#include "platform/kernel/registrar.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

// Module whose resources the last test reads: number 201 holds a script and number 202 must be
// absent.
HINSTANCE kerneltestResourceModule();

namespace {

class Registrar : public ::testing::Test {
protected:
    // Runs before dev_ is destroyed, so the registry connection closes while its temporary device
    // still exists.
    void TearDown() override { registry::CloseForTesting(); }
    device::ScopedTempDevice dev_;
};

TEST_F(Registrar, WritesKeysAndValuesWithReplacements) {
    // CRLF, tabs and single spaces all separate tokens; HKLM and HKEY_LOCAL_MACHINE name one root,
    // and "= s 'default'" after a key name sets that key's default value.
    const char16_t* script =
        u"HKLM\r\n{\r\n\tNoRemove System\r\n\t{\r\n\t\tNoRemove StorageManager\r\n\t\t{\r\n"
        u"\t\t\tNoRemove Profiles\r\n\t\t\t{\r\n\t\t\t\tNoRemove Flashdisk\r\n\t\t\t\t{\r\n"
        u"\t\t\t\t\tval Folder = s 'Флэш-диск'\r\n\t\t\t\t\tval 'Full Name' = s 'it''s %%50'\r\n"
        u"\t\t\t\t}\r\n\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n"
        u"HKCR { NoRemove {000214A0-0000-0000-C000-000000000046} = s 'default' { val DisplayName = s 'My Computer' } "
        u"}\r\n"
        u"HKEY_LOCAL_MACHINE { SOFTWARE { Quillon { Lexshift { val LastMUILang = d '%CURRENT_MUI_LANGID%' "
        u"val Hex = d '0x10' } } } }";
    // %CURRENT_MUI_LANGID% is replaced from the map before d parses it, so LastMUILang becomes the
    // DWORD 1049.
    ASSERT_EQ(registrar::RunScript(script, {{u"CURRENT_MUI_LANGID", u"1049"}}), S_OK);
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, u"System\\StorageManager\\Profiles\\Flashdisk", u"Folder"),
              u"Флэш-диск");
    // Inside quotes '' is one quote and %% one percent sign, so 'it''s %%50' reads back as it's
    // %50.
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, u"System\\StorageManager\\Profiles\\Flashdisk", u"Full Name"),
              u"it's %50");
    EXPECT_EQ(registry::ReadString(HKEY_CLASSES_ROOT, u"{000214A0-0000-0000-C000-000000000046}", u""), u"default");
    EXPECT_EQ(registry::ReadString(HKEY_CLASSES_ROOT, u"{000214A0-0000-0000-C000-000000000046}", u"DisplayName"),
              u"My Computer");
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quillon\\Lexshift", u"LastMUILang"), 1049u);
    // A d value also takes hexadecimal with 0x, so '0x10' is stored as 16.
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quillon\\Lexshift", u"Hex"), 16u);
    auto v = registry::ReadValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quillon\\Lexshift", u"LastMUILang");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, REG_DWORD);
}

TEST_F(Registrar, AMalformedScriptWritesNothing) {
    // Forty nested keys below HKCU, each brace closed; the test expects this depth refused like
    // the malformed scripts.
    const std::u16string deep = [] {
        std::u16string s = u"HKCU {";
        for (int i = 0; i < 40; ++i) s += u" k {";
        for (int i = 0; i < 41; ++i) s += u" }";
        return s;
    }();
    // Faults in order: unclosed quote, non-number, value above 32 bits, negative, unknown type
    // letter, replacement missing from the map, unclosed %, backslash in a key name, missing
    // brace, unknown root, empty key name.
    const char16_t* cases[] = {
        u"HKCU { A { val x = s 'ok' } } HKCU { B { val y = s 'unterminated } }",
        u"HKCU { A { val x = s 'ok' } } HKCU { B { val y = d 'ten' } }",
        u"HKCU { A { val x = s 'ok' } } HKCU { B { val y = d '4294967296' } }",
        u"HKCU { A { val x = s 'ok' } } HKCU { B { val y = d '-1' } }",
        u"HKCU { A { val x = s 'ok' } } HKCU { B { val y = q 'x' } }",
        u"HKCU { A { val x = s 'ok' } } HKCU { B { val y = s '%UNKNOWN%' } }",
        u"HKCU { A { val x = s 'ok' } } HKCU { B { val y = s '%OPEN' } }",
        u"HKCU { A { val x = s 'ok' } } HKCU { B\\C { } }",
        u"HKCU { A { val x = s 'ok' } } HKCU { B { } ",
        u"HKCU { A { val x = s 'ok' } } HKU { B { } }",
        u"HKCU { A { val x = s 'ok' } } HKCU { '' { } }",
        deep.c_str(),
    };
    for (const char16_t* script : cases) {
        EXPECT_EQ(registrar::RunScript(script, {{u"LANG", u"1033"}}), E_INVALIDARG) << Utf16ToUtf8(script);
        registry::Key key;
        EXPECT_EQ(key.Open(HKEY_CURRENT_USER, u"A"), ERROR_FILE_NOT_FOUND) << Utf16ToUtf8(script);
    }
}

TEST_F(Registrar, RunsTheModulesOwnScript) {
    // The map supplies LANG, which the resource script uses for its Lang DWORD.
    ASSERT_EQ(registrar::RegisterResource(kerneltestResourceModule(), 201, {{u"LANG", u"1033"}}), S_OK);
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, u"Software\\Проба", u"Имя"), u"Значение");
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, u"Software\\Проба", u"Lang"), 1033u);
    // A missing resource number comes back as the Win32 error wrapped in an HRESULT, not as
    // E_INVALIDARG.
    EXPECT_EQ(registrar::RegisterResource(kerneltestResourceModule(), 202, {}),
              HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
}

}  // namespace
