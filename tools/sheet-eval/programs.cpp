#include "tools/sheet-eval/programs.h"

#include <cstring>

#include "engine/formula/compiler.h"
#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/model/recalcchain.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

// The eight bytes at p.
inline uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Shape keys are short: compared inline, eight bytes at a time, a library
// call would cost more than the comparison. A key of eight bytes or more
// ends with the eight bytes before its end, which may overlap the word
// before them.
[[gnu::always_inline]] inline bool SameKey(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 8) {
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    for (size_t i = 0; i + 8 < n; i += 8)
        if (Word(a.data() + i) != Word(b.data() + i)) return false;
    return Word(a.data() + n - 8) == Word(b.data() + n - 8);
}

}  // namespace

SharedPrograms& SharedPrograms::The() {
    static SharedPrograms shared;
    return shared;
}

SharedPrograms::SharedPrograms() { CommandStreamInit(stream_); }

// A fill puts formulas of one shape side by side: the shape found last is
// tried before the table, inline.
[[gnu::always_inline]] inline int32_t SharedPrograms::KnownShape(std::string_view shape) {
    if (SameKey(lastShape_, shape)) return lastShapeId_;
    return FindShape(shape);
}

int32_t SharedPrograms::FindShape(std::string_view shape) {
    auto it = shapes_.find(std::string(shape));
    if (it == shapes_.end()) return -1;
    lastShape_ = it->first;
    lastShapeId_ = it->second;
    return it->second;
}

// Inline in Reuse, which makes one for every formula of a known shape.
[[gnu::always_inline]] inline bool SharedPrograms::NewRecord(CellValue& out, const CellPos& origin, int32_t id) {
    FormulaRec* rec = EngineNew<FormulaRec>();
    if (!rec) {
        PoolRelease(CurrentSession().formulaPool, id);
        SetAppError(kErrOutOfMemory);
        return false;
    }
    rec->origin = origin;
    // Made whole: the cell's copy of the value reads what was written in one piece.
    rec->program = uint32_t(id);
    out = CellValue::Whole(kValueFormula, uint64_t(reinterpret_cast<uintptr_t>(rec)));
    return AppErrorPending() == 0;
}

[[gnu::always_inline]] inline bool SharedPrograms::Share(CellValue& out, const CellPos& origin, int32_t id) {
    PoolAddRef(CurrentSession().formulaPool, id);
    return NewRecord(out, origin, id);
}

bool SharedPrograms::Reuse(std::string_view text, const CellPos& origin, CellValue& out) {
    out = CellValue::Empty();
    if (text.empty() || text[0] != '=' || !shape_.Read(text, origin)) return false;
    const int32_t id = KnownShape(shape_.Key());
    return id >= 0 && Share(out, origin, id);
}

bool SharedPrograms::Run(CellValue& out, const CellPos& origin, const WCHAR* text) {
    out = CellValue::Empty();
    const bool shaped = shape_.Read(std::u16string_view(text), origin);
    if (shaped) {
        if (const int32_t id = KnownShape(shape_.Key()); id >= 0) return Share(out, origin, id);
    }
    if (stream_.failed) ResetCommandStream(stream_);
    stream_.length = 0;
    const bool compiled = CompileText(text, stream_, origin, false) == -1;
    if (compiled) WriteOp(stream_, kOpEnd);
    if (!compiled || stream_.failed || !stream_.buffer) {
        ReleaseTexts();
        return false;
    }
    key_.resize(kCodeBlobHeader + stream_.length);
    le::WriteU32(reinterpret_cast<uint8_t*>(key_.data()), stream_.length);
    std::memcpy(key_.data() + kCodeBlobHeader, stream_.buffer, stream_.length);
    int32_t id;
    if (auto it = ids_.find(key_); it != ids_.end()) {
        ReleaseTexts();  // the shared item holds its own
        id = it->second;
        PoolAddRef(CurrentSession().formulaPool, id);
    } else {
        id = PoolAdd(CurrentSession().formulaPool, key_.data(), uint32_t(key_.size()),
                     2);  // the record's and the table's
        if (id < 0) {
            ReleaseTexts();
            return false;
        }
        ids_.emplace(key_, id);
    }
    if (shaped && AppErrorPending() == 0) shapes_.emplace(shape_.Key(), id);
    return NewRecord(out, origin, id);
}

void SharedPrograms::ReleaseTexts() {
    if (!stream_.buffer || stream_.failed) return;
    ForEachToken(stream_.buffer, stream_.length, [&](uint32_t pos, uint8_t op) {
        if (op == kOpText) PoolRelease(CurrentSession().stringPool, int32_t(le::ReadU32(stream_.buffer + pos + 1)));
        return true;
    });
}
