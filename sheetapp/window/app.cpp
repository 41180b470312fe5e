#include "sheetapp/window/app.h"

#include <cassert>

#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/view.h"

namespace {

App* g_app = nullptr;

}  // namespace

App* TheApp() { return g_app; }

std::u16string LoadAppString(UINT id) { return LoadStringText(lumoResourceModule(), id); }

Worksheet* AppActiveSheet(const App& app) { return app.doc ? app.doc->activeSheet : nullptr; }

App::App() {
    assert(!g_app && "one App at a time");
    g_app = this;
}

App::~App() { g_app = nullptr; }
