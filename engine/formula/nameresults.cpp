/*
 * Keeps each defined name's first result during a formula run, in one state shared through a
 * function-local static. NameResultScope saves the keep flag and the sizes of the frame stack and
 * kept list, and truncates back to them on destruction. OpName calls NameResultPushKept and
 * NameResultEntered, and OpEnd calls NameResultLeft at a name's end.
 */
#include "engine/formula/nameresults.h"

#include <cassert>
#include <vector>

#include "engine/formula/evalstack.h"

namespace {

struct Kept {
    uint16_t index;
    CellValue value;  // owns a text's reference
};

struct State {
    bool keep = false;
    std::vector<uint16_t> frames;  // names being evaluated, innermost last
    std::vector<Kept> kept;
};

State& S() {
    static State state;
    return state;
}

const Kept* Find(uint16_t index) {
    for (const Kept& k : S().kept)
        if (k.index == index) return &k;
    return nullptr;
}

}  // namespace

NameResultScope::NameResultScope(bool keep)
    : savedKeep_(S().keep), savedFrames_(S().frames.size()), savedKept_(S().kept.size()) {
    S().keep = keep;
}

NameResultScope::~NameResultScope() {
    State& s = S();
    // Scopes nest: one opened inside this one has ended already.
    assert(s.kept.size() >= savedKept_ && s.frames.size() >= savedFrames_);
    // Kept values own text references, so they are released before the list shrinks.
    for (size_t i = savedKept_; i < s.kept.size(); ++i) ReleaseValue(EvalSession(), s.kept[i].value, false);
    s.kept.resize(savedKept_);
    s.frames.resize(savedFrames_);
    s.keep = savedKeep_;
}

bool NameResultPushKept(uint16_t index) {
    State& s = S();
    if (!s.keep) return false;
    if (const Kept* k = Find(index)) {
        CellValue copy;
        // A copy is pushed so the kept value keeps its own reference.
        CopyValue(EvalSession(), k->value, copy);
        EvalPushValue(copy);
        return true;
    }
    return false;
}

void NameResultEntered(uint16_t index) {
    if (S().keep) S().frames.push_back(index);
}

void NameResultLeft(const CellValue& result) {
    State& s = S();
    // The frame is popped whether or not the result is kept, and a name already kept keeps its
    // first result.
    if (!s.keep || s.frames.empty()) return;
    const uint16_t index = s.frames.back();
    s.frames.pop_back();
    // A saved instruction pointer or a formula never stands as a name's value.
    if (result.Type() == kValueSavedIp || result.Type() == kValueFormula || Find(index)) return;
    Kept k{index, CellValue::Empty()};
    CopyValue(EvalSession(), result, k.value);
    s.kept.push_back(k);
}
