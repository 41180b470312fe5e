// Engine tests that choose the device's regional settings: each starts in
// English (United States) and puts it back afterwards.
#pragma once
#include <optional>
#include <string>

#include "engine/model/locale.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/locale.h"
#include "engine_fixture.h"
#include "platform/kernel/testing.h"

class LocaleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        UseLocale(nls::kEnglishUS);
    }
    void TearDown() override {
        nls::ClearUserOverrides();
        nls::SetUserDefault(nls::kEnglishUS);
        TheLocale() = LocaleInfo();
        EngineTest::TearDown();
    }
    // Makes lcid the user's locale and reads it as start-up does.
    void UseLocale(LCID lcid) {
        nls::SetUserDefault(lcid);
        Reload();
    }
    void Override(LCTYPE type, const std::u16string& value) {
        nls::SetUserOverride(type, value);
        Reload();
    }
    void Reload() {
        TheLocale() = LocaleInfo();
        LoadLocaleInfo(TheLocale());
    }
    // The default locales are settings of this throw-away device.
    device::ScopedTempDevice device_;
};
