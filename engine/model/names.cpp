/*
 * Looks up defined names and task variables by name, ignoring letter case, and frees their texts,
 * programs and values. A sheet's own name shadows the workbook's name of the same text. Built-in
 * name codes map to their texts and back, and a formula blob's text ids and name indexes are
 * rewritten into their saved numbering for the native writer.
 */
#include "engine/model/names.h"

#include <iterator>

#include "engine/model/bytecode.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/model/sheet.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// A null entry never matches, and the lengths must agree before the case-blind compare, so "tax"
// at length 3 does not match an entry "Taxes".
bool NameEquals(const WCHAR* entry, const WCHAR* name, int length) {
    return entry && int(wcslen(entry)) == length && _wcsnicmp(entry, name, size_t(length)) == 0;
}

}  // namespace

// One pass: a name of `sheet` returns at once, while only the first workbook-scoped match is
// remembered. With entries 0 "Tax" (workbook) and 1 "Tax" (sheet 2), sheet 2 gets 1 and sheet 3
// gets 0; with kWorkbookScope the first workbook match returns at once.
int32_t FindDefinedNameN(const NameArray& names, const WCHAR* name, int length, int32_t sheet) {
    if (!name) return -1;
    int32_t workbook = -1;
    for (int32_t i = 0; i < names.size; ++i) {
        const int32_t scope = names[i].sheet;
        if ((scope != sheet && (scope != kWorkbookScope || workbook >= 0)) || !NameEquals(names[i].name, name, length))
            continue;
        if (scope == sheet) return i;
        workbook = i;
    }
    return workbook;
}

int32_t FindDefinedName(const NameArray& names, const WCHAR* name, int32_t sheet) {
    return name ? FindDefinedNameN(names, name, int(wcslen(name)), sheet) : -1;
}

void FreeNameEntry(Session& session, DefinedName& entry) {
    HeapFreeBlock(entry.name);
    entry.name = nullptr;
    FreeCodeBlob(session, entry.program);
    entry.program = nullptr;
}

void FreeNameEntry(DefinedName& entry) { FreeNameEntry(CurrentSession(), entry); }

void DeleteDefinedName(Session& session, NameArray& names, int32_t n) {
    // Out-of-range indexes and entries already without a program do nothing; the name text and the
    // slot stay, so later entries keep the indexes that name tokens store.
    if (!names.InRange(n) || !names[n].program) return;
    FreeCodeBlob(session, names[n].program);
    names[n].program = nullptr;
}

bool NameArraySetAtGrow(NameArray& names, int32_t index, const DefinedName& entry) {
    return ArraySetAtGrow(names, index, entry);
}

bool VariableArraySetAtGrow(VariableArray& variables, int32_t index, const TaskVariable& entry) {
    return ArraySetAtGrow(variables, index, entry);
}

int32_t FindVariableN(const VariableArray& variables, const WCHAR* name, int length) {
    if (!name) return -1;
    for (int32_t i = 0; i < variables.size; ++i)
        if (NameEquals(variables[i].name, name, length)) return i;
    return -1;
}

int32_t FindVariable(const VariableArray& variables, const WCHAR* name) {
    return name ? FindVariableN(variables, name, int(wcslen(name))) : -1;
}

int32_t SetVariable(Session& session, VariableArray& variables, WCHAR* name) {
    if (!name) return -1;
    TaskVariable entry;
    entry.name = name;
    // A match in any case gets the new text, so its letter case wins; the old text and value are
    // released and the entry becomes a fresh TaskVariable.
    int32_t index = FindVariable(variables, name);
    if (index >= 0) {
        HeapFreeBlock(variables[index].name);
        ReleaseValue(session, variables[index].value, true);
        variables[index] = entry;
        return index;
    }
    index = variables.size;
    if (!VariableArraySetAtGrow(variables, index, entry)) {
        HeapFreeBlock(name);
        return -1;
    }
    return index;
}

void ClearVariables(Session& session, VariableArray& variables) {
    for (int32_t i = 0; i < variables.size; ++i) {
        HeapFreeBlock(variables[i].name);
        ReleaseValue(session, variables[i].value, true);
    }
    ArrayFree(variables);
}

// The native writer's conversion lives here, beside the names it reads.
void PrepareTokensForSave(const Session& session, uint8_t* blob, bool convertNames) {
    if (!blob) return;
    uint8_t* code = CodeBlobCode(blob);
    const WorkbookDoc* doc = session.document;
    // Each operand follows its one-byte opcode. Text operands are u32 pool ids, replaced by the
    // item's saved id (0xFFFFFFFF for a dead id). Name operands are u16 indexes, replaced by
    // savedIndex only with convertNames and a names table, and left alone when out of range.
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        uint8_t* operand = code + pos + 1;
        if (op == kOpText) {
            le::WriteU32(operand, PoolSavedId(session.stringPool, int32_t(le::ReadU32(operand))));
        } else if (op == kOpName && convertNames && doc && doc->names) {
            uint16_t index = le::ReadU16(operand);
            if (doc->names->InRange(index)) le::WriteU16(operand, uint16_t((*doc->names)[index].savedIndex));
        }
        return true;
    });
}

const char16_t* BuiltInNameText(unsigned code) {
    static const char16_t* const kTexts[] = {
        u"Consolidate_Area", u"Auto_Open",       u"Auto_Close",   u"Extract",         u"Database",
        u"Criteria",         u"Print_Area",      u"Print_Titles", u"Recorder",        u"Data_Form",
        u"Auto_Activate",    u"Auto_Deactivate", u"Sheet_Title",  u"_FilterDatabase",
    };
    return code < std::size(kTexts) ? kTexts[code] : nullptr;
}

int BuiltInNameCode(std::u16string_view text) {
    // Tries codes from 0 until BuiltInNameText gives null, comparing lengths first, so
    // "print_area" gives 6 and "Print" gives -1.
    for (unsigned code = 0; const char16_t* known = BuiltInNameText(code); ++code)
        if (text.size() == std::char_traits<char16_t>::length(known) && _wcsnicmp(known, text.data(), text.size()) == 0)
            return int(code);
    return -1;
}

bool IsBuiltInName(const DefinedName& entry, char16_t code) {
    return entry.name && entry.name[0] == code && entry.name[1] == 0;
}
