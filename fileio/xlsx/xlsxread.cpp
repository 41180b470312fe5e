// The .xlsx reader. The package is opened from memory with libzip; each part
// is unpacked in blocks straight into its handler, so no part is ever held
// whole. Parts are read in the order the workbook needs them: the package's
// relationships, the workbook (sheets, names, date system), its
// relationships, the theme, the styles, the shared strings, then each
// worksheet. Each part has its handler in a file of its own; here the
// reading is put in order and the defined names translated.
#include "fileio/xlsx/xlsxread.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula/namedefs.h"
#include "engine/formula/validate.h"
#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/errorprogram.h"
#include "engine/model/names.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "fileio/streams/stream.h"
#include "fileio/xls/tasksheet.h"
#include "fileio/xlsx/package.h"
#include "fileio/xlsx/relationships.h"
#include "fileio/xlsx/sharedstrings.h"
#include "fileio/xlsx/sheethandler.h"
#include "fileio/xlsx/styles.h"
#include "fileio/xlsx/theme.h"
#include "fileio/xlsx/workbookpart.h"
#include "fileio/xlsx/xlsxformula.h"
#include "fileio/xlsx/xmlgate.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/storage/storage.h"

namespace {

using namespace xlsx;

class Reader {
public:
    Reader(WorkbookDoc& doc, Package& package, XlsReadNotes& notes)
        : doc_(doc), package_(package), context_(*doc.session, doc, notes) {
        context_.sheetRefs.ownFunctions = true;  // the tokens are made from texts
    }
    void Run();

private:
    void Names();
    void NoteSheetParts(const std::string& part);

    WorkbookDoc& doc_;
    Package& package_;
    SheetContext context_;
    std::vector<NameEntry> names_;
    ThemeColors theme_ = kDefaultTheme;
};

// The kind of content the model has no place for that a relationship of
// this type brings; 0 for one read, or one holding nothing a user made
// (printer settings, calculation order, metadata).
uint32_t DroppedKindOf(const std::string& type) {
    static constexpr struct {
        std::string_view type;
        uint32_t kind;
    } kKinds[] = {
        {"comments", kDroppedComments},
        {"threadedComment", kDroppedComments},
        {"table", kDroppedTables},
        {"pivotTable", kDroppedPivotTables},
        {"pivotCacheDefinition", kDroppedPivotTables},
        {"vbaProject", kDroppedMacros},
        {"macrosheet", kDroppedMacros},
        {"xlMacrosheet", kDroppedMacros},
        {"xlIntlMacrosheet", kDroppedMacros},
        {"externalLink", kDroppedExternalLinks},
        {"chartsheet", kDroppedCharts},
        {"chart", kDroppedCharts},
        {"image", kDroppedPictures},
        {"dialogsheet", kDroppedOther},
        {"oleObject", kDroppedOther},
        {"control", kDroppedOther},
        {"ctrlProp", kDroppedOther},
        {"slicer", kDroppedOther},
        {"slicerCache", kDroppedOther},
        {"timeline", kDroppedOther},
        {"timelineCache", kDroppedOther},
        {"queryTable", kDroppedOther},
        {"connections", kDroppedOther},
    };
    for (const auto& k : kKinds)
        if (type == k.type) return k.kind;
    return 0;
}

// What a worksheet's relationships bring that the model has no place for: a
// drawing is told by what it holds (charts, pictures, else shapes), the
// drawing of comments goes with them.
void Reader::NoteSheetParts(const std::string& part) {
    std::map<std::string, Relationship> rels;
    if (!ReadRelationships(package_, part, rels)) return;
    bool comments = false, vml = false;
    for (const auto& [id, rel] : rels) {
        context_.notes.dropped |= DroppedKindOf(rel.type);
        comments |= rel.type == "comments";
        vml |= rel.type == "vmlDrawing";
        if (rel.type != "drawing" || rel.external || !package_.Has(rel.target)) continue;
        std::map<std::string, Relationship> drawn;
        if (!ReadRelationships(package_, rel.target, drawn)) return;
        uint32_t kinds = 0;
        for (const auto& [drawnId, d] : drawn) kinds |= DroppedKindOf(d.type);
        context_.notes.dropped |= kinds ? kinds : uint32_t(kDroppedShapes);
    }
    if (vml && !comments) context_.notes.dropped |= kDroppedShapes;
}

// Names are translated once every sheet and name is known: a name may use
// names defined after it. One that cannot be translated keeps its text
// alone, and so does every name that calls it; the formulas that use such
// names keep their values.
void Reader::Names() {
    std::vector<bool>& untranslated = context_.sheetRefs.untranslatedNames;
    untranslated.assign(size_t(doc_.names->size), false);
    ProgramLimits limits;
    limits.kind = ProgramKind::Name;
    limits.nameCount = doc_.names->size;
    limits.session = &context_.session;
    std::vector<uint8_t> tokens;
    for (size_t i = 0; i < names_.size() && int32_t(i) < doc_.names->size; ++i) {
        context_.formulaNames.sheet = names_[i].localSheet;
        uint8_t* program = nullptr;
        if (!names_[i].text.empty() && XlsxFormulaToPtgs(XlsxText(names_[i].text), context_.formulaNames, tokens))
            program = PtgsToCode(context_.session, CellPos{0, 0, 0}, tokens.data(), tokens.size(), kBiff8,
                                 doc_.codePage, &context_.sheetRefs);
        if (program && !ValidateProgram(CodeBlobCode(program), CodeBlobLength(program), limits)) {
            FreeCodeBlob(context_.session, program);
            program = nullptr;
        }
        (*doc_.names)[int32_t(i)].program = program;
        if (!program) untranslated[i] = true;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < doc_.names->size; ++i) {
            const uint8_t* program = (*doc_.names)[i].program;
            if (!program || untranslated[size_t(i)]) continue;
            ForEachToken(CodeBlobCode(program), CodeBlobLength(program), [&](uint32_t pos, uint8_t op) {
                if (op != kOpName) return true;
                const uint16_t called = le::ReadU16(CodeBlobCode(program) + pos + 1);
                if (called < untranslated.size() && untranslated[called]) {
                    untranslated[size_t(i)] = true;
                    changed = true;
                    return false;
                }
                return true;
            });
        }
    }
    TakePrintAreas(doc_);
}

void Reader::Run() {
    SharedErrorProgram(context_.session);
    AddDefaultNumberFormats(doc_);
    StartExcelFormatMap(context_.formats);

    std::map<std::string, Relationship> rootRels;
    if (!ReadRelationships(package_, "", rootRels)) return;
    std::string workbookPart;
    for (const auto& [id, rel] : rootRels)
        if (rel.type == "officeDocument" && !rel.external) workbookPart = rel.target;
    if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
    if (!package_.Has(workbookPart)) {
        SetAppError(kErrNotXlsxFile);
        return;
    }
    WorkbookPart book;
    if (!ReadWorkbookPart(package_, workbookPart, book)) return;
    std::map<std::string, Relationship> rels;
    if (!ReadRelationships(package_, workbookPart, rels)) return;
    context_.date1904 = book.date1904;
    doc_.date1904 = book.date1904;
    if (book.fullCalcOnLoad) context_.notes.recalculate = true;
    doc_.protectedFlag = book.protectedStructure ? 1 : 0;

    std::string stylesPart, stringsPart, themePart;
    for (const auto& [id, rel] : rels) {
        context_.notes.dropped |= DroppedKindOf(rel.type);
        if (rel.external) continue;
        if (rel.type == "styles") stylesPart = rel.target;
        else if (rel.type == "sharedStrings") stringsPart = rel.target;
        else if (rel.type == "theme") themePart = rel.target;
    }
    if (!themePart.empty() && package_.Has(themePart) && !ReadTheme(package_, themePart, theme_)) return;
    ReadStyles(doc_, package_, stylesPart, context_.formats, theme_);
    if (AppErrorPending()) return;

    // Sheets, in the workbook's order; only worksheets become ours.
    struct Planned {
        Worksheet* sheet;  // null: the task sheet
        std::string part;
        int32_t fileIndex;
    };
    std::vector<Planned> planned;
    std::vector<std::string> partsSeen;
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const SheetEntry& s = book.sheets[i];
        context_.formulaNames.sheets.push_back(s.name);
        context_.sheetRefs.sheetIndex.push_back(-1);
        // An entry that leads to no part of the package is left out, told;
        // the other sheets open.
        auto rel = rels.find(s.relId);
        if (rel == rels.end() || rel->second.external || !package_.Has(rel->second.target)) {
            ++context_.notes.sheetsLeftOut;
            continue;
        }
        if (rel->second.type != "worksheet") {  // charts, dialogs, macros
            const uint32_t kind = DroppedKindOf(rel->second.type);
            context_.notes.dropped |= kind ? kind : uint32_t(kDroppedOther);
            continue;
        }
        const std::string& part = rel->second.target;
        if (std::count(partsSeen.begin(), partsSeen.end(), PartKey(part))) {
            SetAppError(kErrNotXlsxFile);
            return;
        }
        partsSeen.push_back(PartKey(part));
        for (size_t k = 0; k < i; ++k)
            if (_wcsicmp(book.sheets[k].name.c_str(), s.name.c_str()) == 0) {
                SetAppError(kErrNotXlsxFile);
                return;
            }
        if (s.name == kTaskSheetName) {
            planned.push_back({nullptr, part, int32_t(i)});
            continue;
        }
        Worksheet* sheet = AddFileSheet(doc_, s.name);
        if (!sheet) return;
        sheet->visibility = s.visibility;
        context_.sheetRefs.sheetIndex.back() = sheet->index;
        planned.push_back({sheet, part, int32_t(i)});
    }
    if (doc_.sheets.size == 0) {
        SetAppError(kErrNotXlsxFile);
        return;
    }

    // Defined names: appended first, translated once all are known. A name
    // of one sheet keeps that sheet as its scope (a sheet we do not have, or
    // none, leaves it seen by no formula); a built-in name is kept as its
    // code, and one we have no code for is left out.
    for (NameEntry& n : book.names) {
        std::u16string text = n.name;
        std::u16string stored = text;
        if (text.rfind(u"_xlnm.", 0) == 0) {
            text = text.substr(6);
            const int code = BuiltInNameCode(text);
            if (code < 0 || !BuiltInNameKept(char16_t(code))) continue;
            stored.assign(1, char16_t(code));
        }
        DefinedName entry;
        entry.sheet = n.localSheet < 0 ? kWorkbookScope : kNoScope;
        if (n.localSheet >= 0 && size_t(n.localSheet) < context_.sheetRefs.sheetIndex.size() &&
            context_.sheetRefs.sheetIndex[size_t(n.localSheet)] >= 0)
            entry.sheet = context_.sheetRefs.sheetIndex[size_t(n.localSheet)];
        entry.name = StrDup(stored.empty() ? u"_" : stored.c_str());
        if (!entry.name || !NameArraySetAtGrow(*doc_.names, doc_.names->size, entry)) {
            FreeNameEntry(*doc_.session, entry);
            SetAppError(kErrOutOfMemory);
            return;
        }
        n.name = text;
        names_.push_back(n);
    }
    context_.formulaNames.refs = &context_.sheetRefs;
    context_.formulaNames.findName = [this](std::u16string_view name, int32_t sheet) -> int32_t {
        int32_t global = -1;
        for (size_t i = 0; i < names_.size(); ++i) {
            if (names_[i].name.size() != name.size() ||
                _wcsicmp(names_[i].name.c_str(), std::u16string(name).c_str()) != 0)
                continue;
            if (names_[i].localSheet == sheet) return int32_t(i);
            if (names_[i].localSheet < 0 && global < 0) global = int32_t(i);
        }
        return global;
    };
    Names();

    if (!stringsPart.empty() && package_.Has(stringsPart) &&
        !ReadSharedStrings(package_, stringsPart, context_.session.stringPool, context_.sstIds, context_.sstLengths))
        return;

    for (const Planned& p : planned) {
        if (!ReadSheet(package_, p.part, context_, p.sheet, p.fileIndex)) return;
        if (p.sheet) NoteSheetParts(p.part);
        if (AppErrorPending()) return;
    }
    int32_t active = book.activeTab >= 0 && size_t(book.activeTab) < context_.sheetRefs.sheetIndex.size()
                         ? context_.sheetRefs.sheetIndex[size_t(book.activeTab)]
                         : 0;
    WorkbookSetActiveSheet(doc_, WorkbookSheet(doc_, active >= 0 ? active : 0));
    ShowActiveSheet(doc_);
}

// An encrypted workbook is a compound file holding the package enciphered.
bool IsCompoundFile(const uint8_t* data, size_t size) {
    static constexpr uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

}  // namespace

void LoadXlsxBytes(WorkbookDoc& doc, const uint8_t* data, size_t size, XlsReadNotes* notes) {
    XlsReadNotes ignored;
    if (IsCompoundFile(data, size)) {
        SetAppError(kErrPasswordProtected);
        return;
    }
    Package package;
    if (!package.Open(data, size)) return;
    Reader reader(doc, package, notes ? *notes : ignored);
    reader.Run();
    if (notes) notes->formatsShownAsGeneral = FormatsShownAsGeneral(doc);
}

void WorkbookOpenXlsx(WorkbookDoc& doc, const WCHAR* path, XlsReadNotes* notes) {
    HANDLE h = OpenFileForReading(path);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD high = 0;
    const DWORD size = GetFileSize(h, &high);
    std::vector<uint8_t> data;
    bool ok = high == 0 && size != INVALID_FILE_SIZE && size <= kXlsxFileMax;
    if (ok) {
        data.resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(h, data.data(), size, &got, nullptr) && got == size);
        if (!ok) SetAppError(kErrFileRead);
    } else {
        SetAppError(kErrXlsxTooLarge);
    }
    CloseHandle(h);
    if (!ok) return;
    // A compound file named .xlsx: an encrypted workbook, or an Excel 97
    // workbook under the newer name.
    if (IsCompoundFile(data.data(), data.size())) {
        IStorage* storage = nullptr;
        bool encrypted = false;
        if (SUCCEEDED(StgOpenStorage(path, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage))) {
            IStream* stream = nullptr;
            if (SUCCEEDED(
                    storage->OpenStream(u"EncryptedPackage", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
                encrypted = true;
                stream->Release();
            }
            storage->Release();
        }
        if (encrypted) SetAppError(kErrPasswordProtected);
        else WorkbookOpenXls(doc, path, notes);
        return;
    }
    LoadXlsxBytes(doc, data.data(), data.size(), notes);
}
