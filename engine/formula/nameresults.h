// The results of defined names within one formula's evaluation.
//
// A name is a formula evaluated in place against the cell that uses it, so
// within one formula run (one cell, one sheet) a name gives the same value
// every time it is used. Keeping that value makes a name used n times cost
// one evaluation: a chain of names that each use the next twice would
// otherwise double its work per level. The results are kept only while a
// NameResultScope lives (EvaluateFormula's run); tasks, whose names may see
// cells a task has just changed, evaluate every use.
// A formula's work through names is then bounded by the names it reaches,
// each evaluated once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/model/value.h"

// Keeps names' results for its lifetime; restores the state it found (no
// keeping inside a task run) when it ends, releasing what it kept.
class NameResultScope {
public:
    explicit NameResultScope(bool keep);
    ~NameResultScope();
    NameResultScope(const NameResultScope&) = delete;
    NameResultScope& operator=(const NameResultScope&) = delete;

private:
    bool savedKeep_;
    size_t savedFrames_;
    size_t savedKept_;
};

// Op 36 at a name: true when its kept result was pushed; otherwise the name
// is entered and its program runs.
bool NameResultPushKept(uint16_t index);
// The name's program has begun (op 36) and ended (op 0 of the name) with
// `result` on top; the result is kept for the name's later uses.
void NameResultEntered(uint16_t index);
void NameResultLeft(const CellValue& result);
