// The cell-input path's compile step for a sheet-eval run: the same
// compiler, into one command stream kept for the whole run, and programs
// that compiled to the same bytes (a formula copied down a column with
// relative references) share one pool item, as a fill does. A large input
// then costs one program and one formula record per formula instead of a
// stream, a blob and a pool item each. A formula of a shape met before (the
// same text but for its relative references) takes that program without
// being compiled again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/formula/cmdstream.h"
#include "engine/formula/formulashape.h"
#include "engine/model/value.h"
#include "platform/base/types.h"

class SharedPrograms {
public:
    static SharedPrograms& The();

    // Cell input's compile hook (CellInputHooks::compileCellFormula). A run
    // has one session, the current one, whose pools the programs are in.
    static bool Compile(Session&, CellValue& out, const CellPos& origin, const WCHAR* text) {
        return The().Run(out, origin, text);
    }

    // What Compile makes of a formula of a shape met before, read from the
    // formula's UTF-8 bytes; false when the text is not such a formula.
    bool Reuse(std::string_view text, const CellPos& origin, CellValue& out);

private:
    SharedPrograms();

    bool Run(CellValue& out, const CellPos& origin, const WCHAR* text);
    // The program of the shape whose key is `shape`; -1 when it was not met.
    int32_t KnownShape(std::string_view shape);
    // KnownShape's look-up in the table.
    int32_t FindShape(std::string_view shape);
    // A formula record running the shared program `id`.
    bool Share(CellValue& out, const CellPos& origin, int32_t id);
    // A formula record running program `id`, whose reference it takes over.
    bool NewRecord(CellValue& out, const CellPos& origin, int32_t id);
    // Text literals the stream's program took references to.
    void ReleaseTexts();

    CommandStream stream_;
    std::string key_;
    FormulaShape shape_;
    std::unordered_map<std::string, int32_t> ids_;     // program bytes -> pool id
    std::unordered_map<std::string, int32_t> shapes_;  // shape -> pool id (held through ids_)
    std::string_view lastShape_;  // the shape found last: a key of shapes_, whose rehashing keeps it
    int32_t lastShapeId_ = -1;
};
