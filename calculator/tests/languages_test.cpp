// Numora in both interface languages: what a person reads follows the
// language, while the names the data files store stay what they are.
#include <map>
#include <set>

#include "calculator/data/conversion.h"
#include "calculator/engine/base_expr_evaluator.h"
#include "calculator/engine/expr_evaluator.h"
#include "calculator/res/ids.h"
#include "calculator/res/texts.h"
#include "calculator/tests/numora_fixture.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/resource.h"

namespace numora_test {
namespace {

void SwitchInterface(DWORD language) {
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language), ERROR_SUCCESS);
}

std::u16string ExprError(const char16_t* text) {
    CExprEvaluator evaluator;
    try {
        evaluator.Evaluate(text, kAngleRadians);
    } catch (const CExprEvaluator::Error&) {
        return evaluator.GetErrorText();
    }
    return u"<none>";
}

std::u16string BaseError(const char16_t* text) {
    CBaseExprEvaluator evaluator;
    try {
        evaluator.Evaluate(text, 10);
    } catch (const CBaseExprEvaluator::Error&) {
        return evaluator.GetErrorText();
    }
    return u"<none>";
}

// The engines' own messages reach the person in the interface's language;
// a text the table does not know is shown as it came.
TEST(NumoraTexts, EngineMessagesSpeakTheInterfaceLanguage) {
    device::ScopedTempDevice dev;
    struct Case {
        std::u16string english;
        const char16_t* russian;
    };
    const Case cases[] = {
        {ExprError(u"1/0"), u"Деление на ноль"},          {ExprError(u"(1+2"), u"Скобки не парны"},
        {ExprError(u"1+"), u"Неожиданный конец"},         {BaseError(u"1/0"), u"Деление на ноль"},
        {u"Can't Open File", u"Не удалось открыть файл"}, {u"no such message", u"no such message"},
    };
    for (const Case& c : cases) {
        SwitchInterface(0x409);
        EXPECT_EQ(numora_texts::Message(c.english), c.english);
        SwitchInterface(0x419);
        EXPECT_EQ(numora_texts::Message(c.english), c.russian) << std::string(c.english.begin(), c.english.end());
    }
    // The operand of a key's hint and a stored value's report.
    EXPECT_EQ(numora_texts::Hint(u"sin(value)"), u"sin(число)");
    EXPECT_EQ(numora_texts::Filled(IDS_STORED_AT_STO1, u"42"), u"«42» сохранено в sto1");
    SwitchInterface(0x409);
    EXPECT_EQ(numora_texts::Hint(u"value^value"), u"value^value");
    EXPECT_EQ(numora_texts::Filled(IDS_STORED_AT_STO2, u"42"), u"'42'is stored at sto2 Button");
}

// Every text, menu and dialog of the script has its Russian variant: one
// missing would show the English one on a Russian device.
TEST(NumoraTexts, EveryTextMenuAndDialogHasItsRussianVariant) {
    device::ScopedTempDevice dev;
    struct Variant {
        std::map<UINT, std::u16string> strings;
        std::map<UINT, const void*> templates;
    };
    auto lookups = [] {
        Variant v;
        for (UINT id = 1; id < 1000; ++id) {
            if (std::u16string text = LoadStringText(numoraResourceModule(), id); !text.empty()) v.strings[id] = text;
            if (const MenuTemplate* menu = FindMenuTemplate(numoraResourceModule(), id)) v.templates[id] = menu;
            if (const DialogTemplate* dialog = FindDialogTemplate(numoraResourceModule(), id)) v.templates[id] = dialog;
        }
        return v;
    };
    SwitchInterface(0x409);
    const Variant english = lookups();
    SwitchInterface(0x419);
    const Variant russian = lookups();
    SwitchInterface(0);
    ASSERT_GT(english.strings.size(), 50u);
    ASSERT_GT(english.templates.size(), 10u);
    const std::set<UINT> same = {IDR_MAINFRAME};  // the program's name
    for (const auto& [id, text] : english.strings) {
        ASSERT_TRUE(russian.strings.count(id)) << id;
        EXPECT_EQ(russian.strings.at(id) == text, same.count(id) == 1) << id;
    }
    for (const auto& [id, found] : english.templates) EXPECT_NE(russian.templates.at(id), found) << id;
}

class LanguagesTest : public NumoraTest {};

// A first start on a Russian device installs the Russian data files; Unit
// Conversion names its categories in Russian and still finds each one's
// units under the stored section name.
TEST_F(LanguagesTest, RussianUnitConversionFindsTheStoredSections) {
    SwitchInterface(0x419);
    Start();
    Command(ID_MODE_UNITS);
    CComboBox& categories = view->m_categoryCombo;
    ASSERT_EQ(categories.GetCount(), kUnitCategories);
    CString name;
    categories.GetLBText(0, name);
    EXPECT_EQ(std::u16string(name.GetString()), u"Длина");
    categories.GetLBText(kTemperatureCategory, name);
    EXPECT_EQ(std::u16string(name.GetString()), u"Температура");
    ASSERT_GT(view->m_fromCombo.GetCount(), 5);
    view->m_fromCombo.GetLBText(0, name);
    EXPECT_EQ(std::u16string(name.GetString()), u"Метр");
    SwitchInterface(0);
}

}  // namespace
}  // namespace numora_test
