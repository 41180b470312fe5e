// The workbook part.
#include "fileio/xlsx/workbookpart.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/model/apperror.h"
#include "engine/model/sheet.h"
#include "fileio/xlsx/xmlgate.h"

namespace xlsx {

namespace {

class WorkbookHandler : public XmlHandler {
public:
    explicit WorkbookHandler(WorkbookPart& book) : book_(book) {}
    void Start(std::string_view name, const char** attrs) override {
        // Checked before each sheet or definedName is added. An element over the limit sets the
        // error and is not stored.
        if ((name == "sheet" && book_.sheets.size() >= kTableMax) ||
            (name == "definedName" && book_.names.size() >= kTableMax)) {
            SetAppError(kErrXlsxTooLarge);
            return;
        }
        if (name == "sheet") {
            SheetEntry s;
            s.name = XlsxText(Attr(attrs, "name") ? Attr(attrs, "name") : "");
            const char* id = NsAttr(attrs, "id");
            s.relId = id ? id : "";
            const char* state = Attr(attrs, "state");
            // A missing state counts as visible, and so does any state other than hidden or
            // veryHidden.
            s.visibility = !state                                  ? kSheetVisible
                           : std::strcmp(state, "hidden") == 0     ? kSheetHidden
                           : std::strcmp(state, "veryHidden") == 0 ? kSheetVeryHidden
                                                                   : kSheetVisible;
            book_.sheets.push_back(std::move(s));
        } else if (name == "workbookPr") {
            book_.date1904 = Flag(Attr(attrs, "date1904"), false);
        } else if (name == "workbookView") {
            // Only the first workbookView sets the active tab, clamped into 0..0xFFFF.
            if (!sawView) book_.activeTab = int32_t(std::clamp<int64_t>(Int(Attr(attrs, "activeTab"), 0), 0, 0xFFFF));
            sawView = true;
        } else if (name == "calcPr") {
            book_.fullCalcOnLoad = Flag(Attr(attrs, "fullCalcOnLoad"), false);
        } else if (name == "workbookProtection") {
            book_.protectedStructure = Flag(Attr(attrs, "lockStructure"), false);
        } else if (name == "definedName") {
            NameEntry n;
            n.name = XlsxText(Attr(attrs, "name") ? Attr(attrs, "name") : "");
            // A missing localSheetId gives -1, which is workbook scope.
            n.localSheet = int32_t(Int(Attr(attrs, "localSheetId"), -1));
            book_.names.push_back(std::move(n));
            // The entry is pushed before its text arrives. End fills in back(), so no other name
            // may be pushed in between.
            inName_ = true;
            text_.Clear();
            text_.limit = kFormulaBytesMax;
        }
    }
    void End(std::string_view name) override {
        if (name == "definedName" && inName_) {
            inName_ = false;
            // When more text arrived than the limit allows, the name is given an empty text rather
            // than a cut one.
            book_.names.back().text = text_.whole > text_.limit ? std::string() : text_.bytes;
        }
    }
    void Text(const char* s, int n) override {
        // Text may arrive in several pieces. Only pieces inside a definedName are collected.
        if (inName_) text_.Add(s, n);
    }

private:
    WorkbookPart& book_;
    bool sawView = false;
    bool inName_ = false;
    TextBuffer text_;
};

}  // namespace

bool ReadWorkbookPart(Package& package, const std::string& part, WorkbookPart& book) {
    WorkbookHandler handler(book);
    return ParseXml(package, part, handler);
}

}  // namespace xlsx
