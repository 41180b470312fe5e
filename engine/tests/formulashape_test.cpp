// Formula shapes: equal keys must mean equal programs; texts whose letters
// and digits the lexer might read as something else have no key.
#include <string>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/formula/formulashape.h"
#include "formula_fixture.h"

namespace {

using FormulaShapeTest = FormulaEvalTest;

std::string Key(const char16_t* text, int row, int col) {
    FormulaShape shape;
    if (!shape.Read(std::u16string_view(text), CellPos{int16_t(row), int16_t(col), 0})) return "<none>";
    return std::string(shape.Key());
}

// The key of the text's UTF-8 bytes, which must be that of its UTF-16 form.
std::string BytesKey(const std::string& text, int row, int col) {
    FormulaShape shape;
    if (!shape.Read(std::string_view(text), CellPos{int16_t(row), int16_t(col), 0})) return "<none>";
    return std::string(shape.Key());
}

// The program a text compiles to at a cell, empty when it does not compile.
std::string Program(const std::u16string& text, int row, int col) {
    CommandStream stream;
    ClearAppError();
    const bool ok = CompileText(text.c_str(), stream, CellPos{int16_t(row), int16_t(col), 0}, false) == -1 &&
                    AppErrorPending() == 0 && stream.buffer;
    std::string bytes = ok ? std::string(reinterpret_cast<const char*>(stream.buffer), stream.length) : "";
    if (stream.buffer) {
        uint8_t* blob = FinishCommandStream(stream);
        FreeCodeBlob(blob);  // releases the texts the program took
    }
    ClearAppError();
    return bytes;
}

TEST_F(FormulaShapeTest, FilledFormulasShareAShape) {
    // The same formula filled down and across.
    EXPECT_EQ(Key(u"=A1*2+1", 0, 1), Key(u"=A2*2+1", 1, 1));
    EXPECT_EQ(Key(u"=A1*2+1", 0, 1), Key(u"=b1*2+1", 0, 2));
    EXPECT_EQ(Key(u"=Sum($A$1:A1)", 0, 1), Key(u"=Sum($A$1:A9)", 8, 1));
    EXPECT_EQ(Key(u"=$A1+B$1", 0, 2), Key(u"=$A5+B$1", 4, 2));
    // Different offsets, absolute coordinates, numbers or names differ.
    EXPECT_NE(Key(u"=A1*2+1", 0, 1), Key(u"=A1*2+1", 1, 1));
    EXPECT_NE(Key(u"=$A$1", 0, 0), Key(u"=$A$2", 1, 0));
    EXPECT_NE(Key(u"=A1*2+1", 0, 1), Key(u"=A2*3+1", 1, 1));
    EXPECT_NE(Key(u"=Sum(A1)", 0, 1), Key(u"=Max(A2)", 1, 1));
}

TEST_F(FormulaShapeTest, WhatIsNotACellStaysAsTyped) {
    // Part of a number or a name: never a cell, so the key keeps the text.
    EXPECT_NE(Key(u"=1E5", 0, 0), Key(u"=1E6", 1, 0));
    EXPECT_NE(Key(u"=Log10(4)", 0, 0), Key(u"=Log11(4)", 1, 0));
    EXPECT_NE(Key(u"=A1B", 0, 0), Key(u"=A2B", 1, 0));
    EXPECT_NE(Key(u"=_A1", 0, 0), Key(u"=_A2", 1, 0));
    EXPECT_NE(Key(u"=A1..B2", 0, 0), Key(u"=A2..B3", 1, 0));
    EXPECT_NE(Key(u"=IW1", 0, 0), Key(u"=IW2", 1, 0));  // column 257
    EXPECT_NE(Key(u"=A16385", 0, 0), Key(u"=A16386", 1, 0));
    // Texts the key cannot vouch for have none.
    for (const char16_t* text : {u"=\"A1\"", u"=Sheet2!A1", u"='My sheet'!A1", u"=!!NA", u"=A1:#", u"=A1:",
                                 u"=\u00E9+A1", u"=$1", u"=$", u"=A$", u"=A1:$", u"=Sum$A1", u"=Log10$A1", u"=1E5$A1"})
        EXPECT_EQ(Key(text, 0, 0), "<none>") << Utf16ToUtf8(text);
}

TEST_F(FormulaShapeTest, BytesAndUnitsGiveOneKey) {
    // Beyond ASCII nothing has a key, whatever ASCII its UTF-8 bytes would be
    // with their high bit dropped ("\u00C1" is C3 81, "C" and a control
    // character; "\u0121" is C4 A1, "D" and "!").
    for (const char16_t* text : {u"=A1*2+1", u"=Sum($A$1:b9)", u"=$C5+D$1", u"=Log10(A2)", u"=A1:", u"=\"A1\"",
                                 u"=\u00C1"
                                 u"1",
                                 u"=A1+\u0121", u"=\u00E9+A1", u"=IV16384", u"=A1 ", u"= a2"}) {
        for (int row : {0, 7}) EXPECT_EQ(BytesKey(Utf16ToUtf8(text), row, 2), Key(text, row, 2)) << Utf16ToUtf8(text);
    }
}

TEST_F(FormulaShapeTest, EqualKeysMeanEqualPrograms) {
    // Formula templates of cells (relative, absolute, mixed, ranges), numbers,
    // names and operators, each typed at several cells with its references
    // moved along as a fill moves them: the copies share one key and one
    // program, and whenever any two keys are equal so are the programs.
    struct Cell {
        int dc, dr;
        bool colAbs, rowAbs;
    };
    uint32_t x = 11;
    auto next = [&](int n) {
        x = x * 1103515245u + 12345u;
        return int((x >> 8) % uint32_t(n));
    };
    auto cellText = [](const Cell& c, int row, int col) {
        const int column = c.colAbs ? c.dc + 2 : col + c.dc, r = c.rowAbs ? c.dr + 2 : row + c.dr;
        std::u16string t = c.colAbs ? u"$" : u"";
        t += char16_t(u'A' + column);
        if (c.rowAbs) t += u"$";
        return t + Utf8ToUtf16(std::to_string(r + 1));
    };
    struct Entry {
        std::string key;
        std::string program;
        std::u16string text;
    };
    std::vector<Entry> seen;
    const char16_t* const others[] = {u"2.5", u"1E5", u"Log10(2)", u"TRUE", u"7"};
    const char16_t* const ops[] = {u"+", u"*", u"-", u"&", u"<>", u"^"};
    for (int t = 0; t < 150; ++t) {
        // A template: up to three operands, each a cell, a range or another
        // token, joined by operators.
        std::vector<std::vector<Cell>> cells;
        std::vector<const char16_t*> tokens, joins;
        const int operands = 1 + next(3);
        for (int k = 0; k < operands; ++k) {
            std::vector<Cell> parts;
            const int kind = next(3);
            if (kind < 2)
                for (int n = 0; n <= kind; ++n)
                    parts.push_back(Cell{next(5) - 2, next(5) - 2, next(3) == 0, next(3) == 0});
            cells.push_back(parts);
            tokens.push_back(others[next(5)]);
            joins.push_back(ops[next(6)]);
        }
        const bool sum = next(2) != 0;
        std::string firstKey;
        for (int copy = 0; copy < 3; ++copy) {
            const int row = 2 + next(4), col = 2 + next(4);
            std::u16string text = u"=";
            if (sum) text += u"Sum(";
            for (int k = 0; k < operands; ++k) {
                if (k) text += joins[k];
                if (cells[k].empty()) text += tokens[k];
                else if (cells[k].size() == 1) text += cellText(cells[k][0], row, col);
                else text += cellText(cells[k][0], row, col) + u":" + cellText(cells[k][1], row, col);
            }
            if (sum) text += u")";
            const std::string key = Key(text.c_str(), row, col);
            ASSERT_NE(key, "<none>") << Utf16ToUtf8(text);
            EXPECT_EQ(BytesKey(Utf16ToUtf8(text), row, col), key) << Utf16ToUtf8(text);
            if (copy == 0) {
                firstKey = key;
            } else {
                EXPECT_EQ(key, firstKey) << Utf16ToUtf8(text);
            }
            const std::string program = Program(text, row, col);
            if (program.empty()) continue;
            for (const Entry& e : seen) {
                if (e.key != key) continue;
                EXPECT_EQ(e.program, program) << Utf16ToUtf8(e.text) << " / " << Utf16ToUtf8(text);
            }
            seen.push_back({key, program, text});
        }
    }
    EXPECT_GT(seen.size(), 300u);
}

}  // namespace
