// The worksheet parts: one SheetHandler per sheet, fed by our own scanner.
#include "fileio/xlsx/sheethandler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/formula/keptformula.h"
#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/errorprogram.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/model/session.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "engine/text/datetime.h"
#include "platform/base/text.h"
#include "fileio/xlsx/sharedstrings.h"
#include "fileio/xlsx/xmlgate.h"

namespace xlsx {

namespace {

constexpr double k1904Offset = 1462.0;

// "B12" -> column 1, row 11; false for anything else. Rows and columns of
// Excel's larger grid are read as they are (the caller drops them).
bool ParseCellName(const char* s, int64_t& row, int64_t& col) {
    col = 0;
    int letters = 0;
    while (*s == '$') ++s;
    while ((*s >= 'A' && *s <= 'Z') || (*s >= 'a' && *s <= 'z')) {
        col = col * 26 + ((*s | 0x20) - 'a' + 1);
        if (++letters > 3) return false;
        ++s;
    }
    if (*s == '$') ++s;
    row = 0;
    int digits = 0;
    while (*s >= '0' && *s <= '9') {
        row = row * 10 + (*s - '0');
        if (++digits > 7) return false;
        ++s;
    }
    if (*s != 0 || letters == 0 || digits == 0 || row < 1) return false;
    --row;
    --col;
    return true;
}

// "2021-03-15T10:20:30" (either part may stand alone) -> a serial.
bool IsoDateSerial(std::string_view v, double& serial) {
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0;
    double sec = 0;
    auto num = [&](size_t& i, size_t n, int& out) {
        if (i + n > v.size()) return false;
        int x = 0;
        for (size_t k = i; k < i + n; ++k) {
            if (v[k] < '0' || v[k] > '9') return false;
            x = x * 10 + (v[k] - '0');
        }
        out = x;
        i += n;
        return true;
    };
    size_t i = 0;
    if (v.size() >= 10 && v[4] == '-') {
        if (!num(i, 4, y) || v[i++] != '-' || !num(i, 2, mo) || v[i++] != '-' || !num(i, 2, d)) return false;
        if (i < v.size() && (v[i] == 'T' || v[i] == ' ')) ++i;
    }
    if (i < v.size() && v.size() - i >= 5 && v[i + 2] == ':') {
        if (!num(i, 2, h) || v[i++] != ':' || !num(i, 2, mi)) return false;
        if (i < v.size() && v[i] == ':') {
            ++i;
            size_t start = i;
            while (i < v.size() && ((v[i] >= '0' && v[i] <= '9') || v[i] == '.')) ++i;
            double s = 0;
            if (!Double(v.substr(start, i - start), s)) return false;
            sec = s;
        }
    }
    while (i < v.size() && (v[i] == 'Z' || v[i] == '+' || v[i] == '-' || v[i] == ':' || (v[i] >= '0' && v[i] <= '9')))
        ++i;
    if (i != v.size()) return false;
    double whole = 0;
    if (!DateToSerial(y, mo, d, h, mi, 0, whole, true)) return false;
    serial = whole + sec / 86400.0;
    return true;
}

struct SharedFormula {
    uint32_t program = 0;  // one reference held while the sheet is read
    bool translated = false;
    // A definition we cannot translate: its text and cell, from which each
    // cell of the block gets the text moved to it, kept as it came.
    std::u16string keptText;
    int row = 0, col = 0;
};

// A cell whose shared formula has not been seen yet: it keeps its value
// until the formula comes.
struct WaitingCell {
    int row, col;
    std::string si;
};

// The last formula text translated in a column (or taken from the column
// on its left), kept to know the next one down the column, or the one to
// its right, at sight when it is the same formula filled (as Gnumeric and
// most writers store a fill: one text per cell).
struct LastFormula {
    bool kept = false;
    std::string text;
    XlsxRelativeParts parts;
    int row = 0, col = 0;       // the cell the text stands in
    std::vector<uint8_t> code;  // its program's
};

class SheetHandler : public XmlHandler {
public:
    SheetHandler(SheetContext& context, Worksheet* sheet, int32_t fileIndex)
        : r_(context), sheet_(sheet), fileIndex_(fileIndex) {}
    ~SheetHandler() override;
    void Start(std::string_view name, const char** attrs) override;
    void End(std::string_view name) override;
    void Text(const char* s, int n) override;
    void Finish();

private:
    void StartElement(std::string_view name, const char** attrs);
    void EndElement(std::string_view name);
    void CellEnd();
    void StoreValue(int row, int col, const CellValue& value);
    bool CachedValue(CellValue& out);
    uint32_t Program(int row, int col, bool& translated);
    int32_t FilledProgram(int row, int col);
    void KeepFormula(int row, int col, uint32_t program);
    bool StoreKept(int row, int col, std::u16string_view text, std::u16string_view arrayRange, const CellValue* stored);
    void KeepUntranslated(int row, int col, CellValue& cached, bool hasValue);
    void KeepWaitingCells(const std::string& si, const SharedFormula& definition);
    void Pane(const char** attrs);
    bool NoteDropped(std::string_view name);

    SheetContext& r_;
    Worksheet* sheet_;  // null for the task sheet
    int32_t fileIndex_;
    int64_t row_ = -1;  // the current row, 0-based
    int64_t col_ = -1;  // the last cell's column
    // The cell being read.
    bool inCell_ = false;
    int64_t cellRow_ = 0, cellCol_ = 0;
    int style_ = 0;
    std::string type_;
    std::string fType_, fRef_, fSi_;
    bool hasFormula_ = false;
    enum class In { None, Value, Formula, Inline } in_ = In::None;
    TextBuffer value_;
    TextBuffer formula_;
    RichText inline_;
    bool hasInline_ = false;
    // View.
    int viewDepth_ = 0;
    bool firstView_ = true;
    int depth_ = 0;  // of the element being started: 0 the worksheet, 1 its children
    std::unordered_map<std::string, SharedFormula> shared_;
    std::vector<WaitingCell> waiting_;
    std::vector<uint8_t> tokens_;
    XlsxRelativeParts parts_;
    std::array<LastFormula, kColumnCount> lastFormulas_;
};

SheetHandler::~SheetHandler() {
    for (auto& [si, f] : shared_)
        if (f.translated && !IsSharedErrorProgram(r_.session, int32_t(f.program)))
            PoolRelease(r_.session.formulaPool, int32_t(f.program));
}

void SheetHandler::Start(std::string_view name, const char** attrs) {
    StartElement(name, attrs);
    ++depth_;
    WantText(in_ != In::None);
}

void SheetHandler::StartElement(std::string_view name, const char** attrs) {
    if (inCell_) {
        if (Is(name, "v")) {
            in_ = In::Value;
            value_.Clear();
        } else if (Is(name, "f")) {
            in_ = In::Formula;
            hasFormula_ = true;
            formula_.Clear();
            // Most formulas have none of these.
            auto keep = [&](std::string& kept, std::string_view attr) {
                if (const char* value = Attr(attrs, attr)) kept.assign(value);
                else kept.clear();
            };
            keep(fType_, "t");
            keep(fRef_, "ref");
            keep(fSi_, "si");
        } else if (Is(name, "is")) {
            in_ = In::Inline;
            hasInline_ = true;
            inline_.Clear();
        } else if (in_ == In::Inline) {
            inline_.Start(name);
        }
        return;
    }
    if (Is(name, "row")) {
        const int64_t r = Int(Attr(attrs, "r"), row_ + 2);
        row_ = r - 1;
        col_ = -1;
        if (!sheet_ || row_ < 0 || row_ > kLastRow) return;
        const char* ht = Attr(attrs, "ht");
        const bool custom = Flag(Attr(attrs, "customHeight"), false);
        const bool hidden = Flag(Attr(attrs, "hidden"), false);
        const bool styled = Flag(Attr(attrs, "customFormat"), false);
        if (!ht && !hidden && !styled) return;
        RowRecord* rec = SheetGetRow(*sheet_, int(row_));
        if (!rec) return;
        if (ht) rec->height = uint16_t(std::clamp(std::lround(DoubleOr(ht, 15) * 20), 0L, 8192L));
        rec->flags = uint16_t((hidden ? kRowHidden : 0) | (custom && ht ? kRowCustomHeight : 0));
        rec->style = int16_t(styled ? r_.Style(Int(Attr(attrs, "s"), 0)) : 0);
    } else if (Is(name, "c")) {
        inCell_ = true;
        in_ = In::None;
        hasFormula_ = hasInline_ = false;
        value_.Clear();
        fType_.clear();
        fSi_.clear();
        // The cell's attributes in one pass: there is one element per cell.
        const char *ref = nullptr, *s = nullptr, *t = nullptr;
        for (const char** a = attrs; a && a[0]; a += 2) {
            if (IsNamespaceDeclaration(a[0])) continue;
            const std::string_view local = Local(a[0]);
            if (Is(local, "r") && !ref) ref = a[1];
            else if (Is(local, "s") && !s) s = a[1];
            else if (Is(local, "t") && !t) t = a[1];
        }
        int64_t row = 0, col = 0;
        if (ref && ParseCellName(ref, row, col)) {
            cellRow_ = row;
            cellCol_ = col;
        } else {
            cellRow_ = std::max<int64_t>(row_, 0);
            cellCol_ = col_ + 1;
        }
        col_ = cellCol_;
        style_ = r_.Style(Int(s, 0));
        type_ = t ? t : "n";
    } else if (!sheet_ || (depth_ == 1 && NoteDropped(name))) {
        return;
    } else if (Is(name, "dimension")) {
        int64_t row = 0, col = 0;
        const char* ref = Attr(attrs, "ref");
        std::string last = ref ? ref : "";
        if (last.find(':') != std::string::npos) last = last.substr(last.find(':') + 1);
        if (ParseCellName(last.c_str(), row, col))
            ArrayReserve(sheet_->rows, int32_t(std::min<int64_t>(row + 1, kRowCount)));
    } else if (Is(name, "col")) {
        const int64_t first = Int(Attr(attrs, "min"), 0) - 1, last = Int(Attr(attrs, "max"), 0) - 1;
        if (first < 0 || first > kLastColumn || last < first) return;
        ColumnInfo info;
        InitColumnInfo(info);
        if (const char* width = Attr(attrs, "width"))
            info.width = int32_t(std::clamp(std::lround(DoubleOr(width, 0) * 256), 0L, 0xFFFFL));
        info.style = int16_t(r_.Style(Int(Attr(attrs, "style"), 0)));
        info.flags = Flag(Attr(attrs, "hidden"), false) ? kColumnHidden : 0;
        SetColumnsInfo(sheet_->columns, uint16_t(first), uint16_t(std::min<int64_t>(last, kLastColumn)), info);
    } else if (Is(name, "sheetFormatPr")) {
        if (const char* width = Attr(attrs, "defaultColWidth"))
            SetDefaultColumnWidth(sheet_->columns, int(std::lround(DoubleOr(width, 8.43) * 256)));
    } else if (Is(name, "sheetView")) {
        ++viewDepth_;
        if (!firstView_) return;
        sheet_->showGridlines = Flag(Attr(attrs, "showGridLines"), true);
        sheet_->showHeaders = Flag(Attr(attrs, "showRowColHeaders"), true);
        sheet_->showZeros = Flag(Attr(attrs, "showZeros"), true);
        if (const char* zoom = Attr(attrs, "zoomScale"))
            sheet_->zoom = int32_t(std::clamp<int64_t>(Int(zoom, 100), 25, 200));
        int64_t row = 0, col = 0;
        const char* top = Attr(attrs, "topLeftCell");
        if (top && ParseCellName(top, row, col) && row < kLastRow) {
            sheet_->topRow = int32_t(row);
            sheet_->leftColumn = int32_t(std::min<int64_t>(col, kLastColumn));
        }
    } else if (Is(name, "pane") && viewDepth_ > 0 && firstView_) {
        Pane(attrs);
    } else if (Is(name, "selection") && viewDepth_ > 0 && firstView_) {
        int64_t row = 0, col = 0;
        const char* active = Attr(attrs, "activeCell");
        if (!active || !ParseCellName(active, row, col) || row >= kLastRow) return;
        SheetSelection& sel = sheet_->selection;
        sel.active = PackedCell{uint16_t(row), uint16_t(std::min<int64_t>(col, kLastColumn))};
        sel.anchor = sel.moving = sel.active;
        std::string sqref = Attr(attrs, "sqref") ? Attr(attrs, "sqref") : "";
        sqref = sqref.substr(0, sqref.find(' '));
        const size_t colon = sqref.find(':');
        int64_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        if (colon != std::string::npos && ParseCellName(sqref.substr(0, colon).c_str(), r1, c1) &&
            ParseCellName(sqref.substr(colon + 1).c_str(), r2, c2) && r1 < kLastRow && r2 < kLastRow) {
            sel.anchor = PackedCell{uint16_t(r1), uint16_t(std::min<int64_t>(c1, kLastColumn))};
            sel.moving = PackedCell{uint16_t(r2), uint16_t(std::min<int64_t>(c2, kLastColumn))};
        }
        NormalizeSelection(sel);
    } else if (Is(name, "sheetProtection")) {
        sheet_->protectedFlag = Flag(Attr(attrs, "sheet"), false) ? 1 : 0;
    } else if (Is(name, "oddHeader") || Is(name, "oddFooter") || Is(name, "evenHeader") || Is(name, "evenFooter") ||
               Is(name, "firstHeader") || Is(name, "firstFooter")) {
        r_.notes.dropped |= kDroppedPageLayout;
    } else if (Is(name, "mergeCell")) {
        ++r_.notes.mergedRanges;
    } else if (Is(name, "hyperlink")) {
        ++r_.notes.hyperlinks;
    }
}

// What a sheet holds that the model has no place for is told by its kind;
// true for such an element.
bool SheetHandler::NoteDropped(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        uint32_t kind;
    } kDropped[] = {
        {"conditionalFormatting", kDroppedConditionalFormats},
        {"dataValidations", kDroppedValidation},
        {"autoFilter", kDroppedFilters},
        {"headerFooter", 0},  // told by what it holds: it is often written empty
        {"rowBreaks", kDroppedPageLayout},
        {"colBreaks", kDroppedPageLayout},
        {"protectedRanges", kDroppedOther},
        {"scenarios", kDroppedOther},
        {"dataConsolidate", kDroppedOther},
        {"customSheetViews", kDroppedOther},
        {"oleObjects", kDroppedOther},
        {"controls", kDroppedOther},
        {"cellWatches", kDroppedOther},
        {"smartTags", kDroppedOther},
        {"webPublishItems", kDroppedOther},
    };
    for (const auto& d : kDropped)
        if (name == d.name) {
            r_.notes.dropped |= d.kind;
            return true;
        }
    return false;
}

// A frozen pane: the columns and rows from the view's top left cell to the
// split stay put, as the .xls reader takes PANE.
void SheetHandler::Pane(const char** attrs) {
    const char* state = Attr(attrs, "state");
    if (!state || (std::strcmp(state, "frozen") != 0 && std::strcmp(state, "frozenSplit") != 0)) return;
    const int64_t x = int64_t(DoubleOr(Attr(attrs, "xSplit"), 0)), y = int64_t(DoubleOr(Attr(attrs, "ySplit"), 0));
    int64_t row = 0, col = 0;
    const char* topLeft = Attr(attrs, "topLeftCell");
    const bool hasTopLeft = topLeft && ParseCellName(topLeft, row, col);
    Worksheet& sheet = *sheet_;
    if (x > 0 && x <= kLastColumn) {
        sheet.firstFrozenColumn = int16_t(sheet.leftColumn);
        sheet.lastFrozenColumn = int16_t(std::min<int64_t>(x + sheet.leftColumn - 1, kLastColumn - 1));
        sheet.columnsFrozen = 1;
        sheet.leftColumn = int32_t(
            std::max<int64_t>(hasTopLeft ? std::min<int64_t>(col, kLastColumn) : 0, sheet.lastFrozenColumn + 1));
    }
    if (y > 0 && y <= kLastRow) {
        sheet.firstFrozenRow = int16_t(sheet.topRow);
        sheet.lastFrozenRow = int16_t(std::min<int64_t>(y + sheet.topRow - 1, kLastRow - 1));
        sheet.rowsFrozen = 1;
        sheet.topRow =
            int32_t(std::max<int64_t>(hasTopLeft ? std::min<int64_t>(row, kLastRow) : 0, sheet.lastFrozenRow + 1));
    }
}

void SheetHandler::End(std::string_view name) {
    --depth_;
    EndElement(name);
    WantText(in_ != In::None);
}

void SheetHandler::EndElement(std::string_view name) {
    if (inCell_) {
        if (Is(name, "c")) {
            inCell_ = false;
            CellEnd();
        } else if (Is(name, "v") || Is(name, "f") || (Is(name, "is") && in_ == In::Inline)) {
            in_ = In::None;
        } else if (in_ == In::Inline) {
            inline_.End(name);
        }
        return;
    }
    if (Is(name, "sheetView") && viewDepth_ > 0) {
        --viewDepth_;
        firstView_ = false;
    }
}

void SheetHandler::Text(const char* s, int n) {
    switch (in_) {
        case In::Value: value_.Add(s, n); break;
        case In::Formula: formula_.Add(s, n); break;
        case In::Inline: inline_.Text(s, n); break;
        default: break;
    }
}

// The value the file stored for the cell (a formula's cached result);
// false for none.
bool SheetHandler::CachedValue(CellValue& out) {
    const std::string_view t = type_;
    if (Is(t, "inlineStr") || (Is(t, "str") && !hasInline_) || (hasInline_ && !hasFormula_)) {
        const TextBuffer& b = hasInline_ ? inline_.text : value_;
        std::u16string text = XlsxText(b.bytes);
        r_.NoteText(b.whole > b.limit ? size_t(kCellTextLimit) + 1 : text.size());
        if (text.size() > size_t(kCellTextLimit)) text.resize(kCellTextLimit);
        if (!hasInline_ && value_.whole == 0 && t != "str") return false;
        SetTextValue(r_.session, out, text.c_str());
        return true;
    }
    if (value_.whole == 0) return false;
    const std::string& v = value_.bytes;
    if (Is(t, "s")) {
        const int64_t index = Int(v.c_str(), -1);
        if (index < 0 || size_t(index) >= r_.sstIds.size()) return false;
        r_.NoteText(r_.sstLengths[size_t(index)]);
        out.SetTextId(PoolAddRef(r_.session.stringPool, r_.sstIds[size_t(index)]));
        return true;
    }
    if (Is(t, "b")) {
        out.SetBool(v != "0" && v != "false" && v != "FALSE");
        return true;
    }
    if (Is(t, "e")) {
        const int32_t code = XlsxErrorCode(XlsxText(v));
        out.SetError(code >= 0 ? uint32_t(code) : kValueErrNA);
        return true;
    }
    if (Is(t, "d")) {
        double serial = 0;
        if (!IsoDateSerial(v, serial)) return false;
        out.SetDate(serial);
        return true;
    }
    double number = 0;
    if (!Double(v, number)) return false;
    if (StyleValueKind(r_.doc, style_) == kValueDate) out.SetDate(r_.date1904 ? number + k1904Offset : number);
    else out.SetNumber(number);
    return true;
}

// The cell's program: translated, or the shared error program. Shared
// formulas are translated once, at the cell that gives their text: our
// relative references are offsets from each cell, so one program serves
// every cell of the block.
uint32_t SheetHandler::Program(int row, int col, bool& translated) {
    translated = false;
    const CellPos origin{int16_t(row), int16_t(col), int16_t(sheet_->index)};
    const std::string_view type = fType_;
    if (Is(type, "array") || Is(type, "dataTable")) return uint32_t(SharedErrorProgram(r_.session));
    const bool sharedDefinition = Is(type, "shared") && !fSi_.empty() && formula_.whole > 0;
    if (Is(type, "shared") && !sharedDefinition) {
        auto it = shared_.find(fSi_);
        if (it == shared_.end() || !it->second.translated) return uint32_t(SharedErrorProgram(r_.session));
        translated = true;
        PoolAddRef(r_.session.formulaPool, int32_t(it->second.program));
        return it->second.program;
    }
    uint32_t program = uint32_t(SharedErrorProgram(r_.session));
    if (formula_.whole <= formula_.limit) {
        const int32_t filled = FilledProgram(row, col);
        if (filled >= 0) {
            program = uint32_t(filled);
        } else {
            r_.formulaNames.sheet = fileIndex_;
            if (XlsxFormulaToPtgs(XlsxText(formula_.bytes), r_.formulaNames, tokens_, &parts_))
                program = FormulaFromPtgs(r_.session, origin, tokens_.data(), tokens_.size(), kBiff8, r_.doc.codePage,
                                          &r_.sheetRefs, r_.doc.names->size, &r_.columnPrograms);
            KeepFormula(row, col, program);
        }
    }
    translated = !IsSharedErrorProgram(r_.session, int32_t(program));
    if (sharedDefinition && (shared_.size() < kGridCells || shared_.count(fSi_))) {
        auto& slot = shared_[fSi_];
        if (slot.translated) PoolRelease(r_.session.formulaPool, int32_t(slot.program));
        slot.program = program;
        slot.translated = translated;
        if (translated) PoolAddRef(r_.session.formulaPool, int32_t(program));
        // Cells of the block met before their definition.
        for (auto w = waiting_.begin(); translated && w != waiting_.end();) {
            if (w->si != fSi_) {
                ++w;
                continue;
            }
            CellRecord* cell = SheetGetCell(*sheet_, w->col, w->row);
            if (cell) {
                FormulaRec* rec = EngineNew<FormulaRec>();
                if (!rec) {
                    SetAppError(kErrOutOfMemory);
                    break;
                }
                rec->origin = CellPos{int16_t(w->row), int16_t(w->col), int16_t(sheet_->index)};
                rec->program = program;
                PoolAddRef(r_.session.formulaPool, int32_t(program));
                CopyValue(r_.session, cell->value, rec->result);
                CellRecord kept;
                kept.style = cell->style;
                kept.value.SetFormula(rec);
                SheetPutCell(*sheet_, w->col, w->row, kept, true);
            }
            w = waiting_.erase(w);
        }
    }
    return program;
}

// The program of the formula text when it is the column's last one, or the
// last one of the column on the left, moved to this cell: the same tokens
// relative to the cell, so the program the translation would find again
// (ColumnPrograms), with a reference; else -1. A fill across so shares one
// program as a fill down does, and recalculation runs it as one.
int32_t SheetHandler::FilledProgram(int row, int col) {
    for (const int from : {col, col - 1}) {
        if (from < 0) continue;
        const LastFormula& last = lastFormulas_[size_t(from)];
        if (!last.kept || !XlsxIsMovedText(last.text, last.parts, row - last.row, col - last.col, formula_.bytes))
            continue;
        const int32_t id = r_.columnPrograms.Reuse(r_.session, from, last.code);
        if (id < 0) continue;
        if (from != col) {
            lastFormulas_[size_t(col)] = last;
            r_.columnPrograms.Remember(col, id);
        }
        return id;
    }
    return -1;
}

// Keeps a translated text for FilledProgram when its characters stand for
// themselves: ASCII (so its units are its bytes) without "_x" escapes.
void SheetHandler::KeepFormula(int row, int col, uint32_t program) {
    LastFormula& last = lastFormulas_[size_t(col)];
    last.kept = false;
    if (IsSharedErrorProgram(r_.session, int32_t(program)) || !parts_.movable) return;
    for (char c : formula_.bytes)
        if ((c & 0x80) || c == '_') return;
    const auto* blob = static_cast<const uint8_t*>(PoolItem(r_.session.formulaPool, int32_t(program)));
    if (!blob) return;
    last.kept = true;
    last.text = formula_.bytes;
    last.parts = parts_;
    last.row = row;
    last.col = col;
    last.code.assign(CodeBlobCode(blob), CodeBlobCode(blob) + CodeBlobLength(blob));
}

void SheetHandler::StoreValue(int row, int col, const CellValue& value) {
    CellRecord cell;
    cell.value = value;
    cell.style = int16_t(style_);
    SheetPutCell(*sheet_, col, row, cell, true);
}

void SheetHandler::CellEnd() {
    if (!r_.InGrid(cellRow_, cellCol_)) return;
    const int row = int(cellRow_), col = int(cellCol_);
    CellValue cached;
    const bool hasValue = CachedValue(cached);
    if (!sheet_) {
        // The task sheet: its texts rebuild the tasks.
        if (hasValue && cached.Type() == kValueText) {
            const WCHAR* text = ValueText(r_.session, cached);
            TaskSheetCell(r_.doc, r_.tasks, col, row, text ? text : u"");
        }
        if (hasValue) ReleaseValue(r_.session, cached, false);
        return;
    }
    if (hasFormula_ && (formula_.whole > 0 || std::string_view(fType_) == "shared")) {
        bool translated = false;
        const uint32_t program = Program(row, col, translated);
        if (translated) {
            FormulaRec* rec = EngineNew<FormulaRec>();
            if (!rec) {
                SetAppError(kErrOutOfMemory);
                PoolRelease(r_.session.formulaPool, int32_t(program));
                if (hasValue) ReleaseValue(r_.session, cached, false);
                return;
            }
            rec->origin = CellPos{int16_t(row), int16_t(col), int16_t(sheet_->index)};
            rec->program = program;
            if (hasValue) rec->result = cached;
            else r_.notes.recalculate = true;
            CellValue v;
            v.SetFormula(rec);
            StoreValue(row, col, v);
            return;
        }
        KeepUntranslated(row, col, cached, hasValue);
        return;
    }
    // A translated formula's result, or a value.
    if (hasValue) StoreValue(row, col, cached);
    else if (style_ != 0) StoreValue(row, col, CellValue::Empty());
}

// A formula we cannot translate keeps its text, written back as it came, and
// the value the file stored (#NAME? where it stored none). A cell of a shared
// formula gets the definition's text moved to it; one whose definition is
// still to come waits for it with the value. Only a text we cannot hold (too
// long, a data table's) leaves the value alone.
void SheetHandler::KeepUntranslated(int row, int col, CellValue& cached, bool hasValue) {
    const std::string_view type = fType_;
    std::u16string text;
    if (formula_.whole > 0 && formula_.whole <= formula_.limit && type != "dataTable") {
        text = XlsxText(formula_.bytes);
        if (Is(type, "shared") && !fSi_.empty()) {
            auto it = shared_.find(fSi_);
            if (it != shared_.end() && !it->second.translated) {
                it->second.keptText = text;
                it->second.row = row;
                it->second.col = col;
            }
        }
    } else if (Is(type, "shared") && formula_.whole == 0) {
        auto it = shared_.find(fSi_);
        if (it == shared_.end()) {
            if (waiting_.size() < kGridCells) {
                waiting_.push_back({row, col, fSi_});
                if (hasValue) StoreValue(row, col, cached);
                else if (style_ != 0) StoreValue(row, col, CellValue::Empty());
                return;
            }
        } else if (!it->second.keptText.empty()) {
            XlsxMovedFormulaText(it->second.keptText, row - it->second.row, col - it->second.col, text);
        }
    }
    if (!text.empty() &&
        StoreKept(row, col, text, Is(type, "array") ? Utf8ToUtf16(fRef_) : u"", hasValue ? &cached : nullptr)) {
        if (Is(type, "shared") && !fSi_.empty() && formula_.whole > 0) {
            auto it = shared_.find(fSi_);
            if (it != shared_.end() && !it->second.keptText.empty()) KeepWaitingCells(fSi_, it->second);
        }
        return;
    }
    if (AppErrorPending()) {
        if (hasValue) ReleaseValue(r_.session, cached, false);
        return;
    }
    ++r_.notes.formulasAsValues;
    if (hasValue) StoreValue(row, col, cached);
    else if (style_ != 0) StoreValue(row, col, CellValue::Empty());
}

// Stores the kept formula at the cell; `stored` (taken) is the value the file
// stored, null for none. False (the value left to the caller) when memory ran out.
bool SheetHandler::StoreKept(int row, int col, std::u16string_view text, std::u16string_view arrayRange,
                             const CellValue* stored) {
    const int32_t program = AddKeptFormula(r_.session, text, arrayRange, stored ? *stored : CellValue::Empty());
    if (program < 0) return false;
    FormulaRec* rec = EngineNew<FormulaRec>();
    if (!rec) {
        SetAppError(kErrOutOfMemory);
        ReleaseTokenRefs(r_.session, static_cast<uint8_t*>(PoolItem(r_.session.formulaPool, program)));
        PoolRelease(r_.session.formulaPool, program);
        return false;
    }
    rec->origin = CellPos{int16_t(row), int16_t(col), int16_t(sheet_->index)};
    rec->program = uint32_t(program);
    if (stored) rec->result = *stored;
    else rec->result.SetError(kValueErrName);
    ++r_.notes.formulasKept;
    if (!stored) ++r_.notes.formulasKeptWithoutValue;
    CellValue v;
    v.SetFormula(rec);
    StoreValue(row, col, v);
    return true;
}

// The cells of a kept shared formula met before its definition take its
// text, moved to each, with the value each holds.
void SheetHandler::KeepWaitingCells(const std::string& si, const SharedFormula& definition) {
    for (auto w = waiting_.begin(); w != waiting_.end();) {
        if (w->si != si) {
            ++w;
            continue;
        }
        std::u16string text;
        const CellRecord* cell = SheetGetCell(*sheet_, w->col, w->row);
        const int16_t style = cell ? cell->style : 0;
        CellValue stored;
        const bool hasValue = cell && cell->value.Type() != kValueEmpty;
        if (hasValue) CopyValue(r_.session, cell->value, stored);
        const int savedStyle = style_;
        style_ = style;
        if (XlsxMovedFormulaText(definition.keptText, w->row - definition.row, w->col - definition.col, text) &&
            StoreKept(w->row, w->col, text, u"", hasValue ? &stored : nullptr)) {
            // The cell now holds the formula and the value.
        } else {
            if (hasValue) ReleaseValue(r_.session, stored, false);
            ++r_.notes.formulasAsValues;
        }
        style_ = savedStyle;
        w = waiting_.erase(w);
    }
}

void SheetHandler::Finish() { r_.notes.formulasAsValues += int32_t(waiting_.size()); }

}  // namespace

SheetContext::~SheetContext() {
    FormatMapClear(formats);
    for (int32_t id : sstIds) PoolRelease(session.stringPool, id);
}

int SheetContext::Style(int64_t s) const { return s >= 0 && s < doc.styles.size ? int(s) : 0; }

bool ReadSheet(Package& package, const std::string& part, SheetContext& context, Worksheet* sheet, int32_t fileIndex) {
    SheetHandler handler(context, sheet, fileIndex);
    if (!sheet) context.tasks = TaskSheetState();
    if (!ScanXml(package, part, handler)) return false;
    handler.Finish();
    if (!sheet) TaskSheetFinish(context.doc, context.tasks);
    return true;
}

}  // namespace xlsx
