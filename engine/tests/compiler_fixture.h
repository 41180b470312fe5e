// A three-sheet workbook in English (United States) settings, with helpers to
// compile texts and look at the bytes they give.
#pragma once
#include <string>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/model/locale.h"
#include "platform/base/text.h"
#include "sheet_fixture.h"

class CompilerTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        TheLocale() = LocaleInfo();
    }
    void TearDown() override {
        TheLocale() = LocaleInfo();
        SheetTest::TearDown();
    }

    struct Result {
        int32_t position = -1;
        int32_t error = 0;
        std::vector<uint8_t> code;  // the finished program when it compiled
    };

    Result Compile(const std::u16string& text, bool task = false, CellPos origin = {}) {
        ClearAppError();
        CommandStream s;
        Result r;
        r.position = CompileText(text.c_str(), s, origin, task);
        r.error = AppErrorPending();
        if (r.position == -1) {
            uint8_t* blob = FinishCommandStream(s);
            r.code.assign(CodeBlobCode(blob), CodeBlobCode(blob) + CodeBlobLength(blob));
            HeapFreeBlock(blob);  // text references stay with the pool; fine in a test
        }
        ClearAppError();
        return r;
    }
};
