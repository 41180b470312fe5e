#include "calculator/view/modes/programming_mode.h"

#include <memory>

#include "calculator/data/subfunction_store.h"
#include "calculator/dialogs/load_subfunction_dlg.h"
#include "calculator/dialogs/make_subfunction_dlg.h"
#include "calculator/engine/basic_interpreter.h"
#include "calculator/res/ids.h"
#include "calculator/res/texts.h"
#include "calculator/view/parts/keypad_layout.h"

namespace {

// The status line of the subfunction reports sits a little higher.
constexpr int kSubFunctionStatusY = 87;

constexpr Placement kLayout[] = {{IDC_ENTRY, {10, 10, 220, 77}}, {IDC_CATEGORY, {10, 89, 220, 91}}};

// The output a run keeps, as a terminal keeps its last lines: about a
// thousand lines of numbers. A loop that prints until a tap stops it stays
// within this, however long it runs.
constexpr size_t kKeptOutput = 20000;

// The run's stop check: a pen put down anywhere ends the run (the tap is
// taken, so it presses nothing).
bool PenWentDown(void*) {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE) != 0;
}

}  // namespace

int ProgrammingMode::Page() const { return keypad::kPageProgramming; }

std::span<const Placement> ProgrammingMode::Layout() const { return kLayout; }

void ProgrammingMode::Enter() { FillSubFunctionCombo(); }

void ProgrammingMode::RunProgram() {
    CEdit& entry = Controls().entry;
    const std::u16string program = WindowText(entry);
    auto interpreter = std::make_unique<CBasicInterpreter>();
    interpreter->SetPollHook(PenWentDown, nullptr);
    interpreter->SetOutputLimit(kKeptOutput);
    try {
        if (!interpreter->LoadProgram(program)) {
            Status().ShowError(u"Memory allocation failure!");
            return;
        }
        interpreter->Run();
    } catch (const CBasicInterpreter::Error&) {
        CaretToEnd(entry);
        Status().ShowError(interpreter->GetErrorText());
        return;
    }
    entry.SetWindowText((program + u"\r\n" + interpreter->GetOutputText()).c_str());
    CaretToEnd(entry);
}

void ProgrammingMode::FillSubFunctionCombo() {
    CComboBox& list = Controls().category;
    list.ResetContent();
    for (const SubFunctionEntry& e : ListSubFunctions()) list.AddString(e.name.c_str());
}

bool ProgrammingMode::OnControl(UINT id, UINT code) {
    if (id != IDC_CATEGORY || code != CBN_SELCHANGE) return false;
    OnSubFunctionSelChange();
    return true;
}

void ProgrammingMode::OnSubFunctionSelChange() {
    CComboBox& list = Controls().category;
    CEdit& entry = Controls().entry;
    const int selected = list.GetCurSel();
    if (list.GetCount() <= 0 || selected < 0) {
        CaretToEnd(entry);
        return;
    }
    CString chosen;
    list.GetLBText(selected, chosen);
    const std::u16string name(chosen.GetString(), size_t(chosen.GetLength()));
    if (State().fresh) {
        entry.SetWindowText(u"");
        State().fresh = false;
    }
    entry.ReplaceSel(name.c_str(), TRUE);
    // Select the parameter list of the name's first occurrence, so typing
    // replaces it; a name without one leaves the caret behind the name.
    const std::u16string text = WindowText(entry);
    const size_t at = text.find(name);
    const size_t open = name.find(u'('), close = name.find(u')');
    if (at != std::u16string::npos && open != std::u16string::npos && close != std::u16string::npos && close > open)
        entry.SetSel(int(at + open + 1), int(at + close));
    entry.SetFocus();
}

bool ProgrammingMode::Enables(UINT command) const {
    if (command == ID_FIGURES_1) return false;
    return (command >= ID_SUB_SAVE && command <= ID_SUB_MAKE) || CalcMode::Enables(command);
}

void ProgrammingMode::OnCommand(UINT command) {
    switch (command) {
        case ID_SUB_SAVE: Save(); break;
        case ID_SUB_MAKE: {
            CMakeSubFunctionDlg dlg(
                [this](const std::u16string& name, const std::u16string& comment) { SaveSubFunction(name, comment); },
                DialogParent());
            dlg.DoModal();
            break;
        }
        case ID_SUB_LOAD: {
            CLoadSubFunctionDlg dlg(
                [this](const std::u16string& program) { Controls().entry.ReplaceSel(program.c_str(), TRUE); },
                [this] { Status().ShowError(u"Can't Open File", kSubFunctionStatusY); }, DialogParent());
            dlg.DoModal();
            break;
        }
    }
}

// Save rewrites the file that Make named, with the program as it is now.
void ProgrammingMode::Save() {
    const std::u16string& name = State().subFunctionName;
    if (name.empty()) {
        Status().ShowError(u"Input the SubFunction Name");
        return;
    }
    if (!WriteSubFunction(name, State().subFunctionComment, WindowText(Controls().entry))) {
        Status().ShowError(u"Can't Open File");
        return;
    }
    FillSubFunctionCombo();
}

void ProgrammingMode::SaveSubFunction(const std::u16string& name, const std::u16string& comment) {
    State().subFunctionName = name;
    State().subFunctionComment = comment;
    if (name.empty()) {
        Status().ShowError(u"Input the SubFunction Name", kSubFunctionStatusY);
        return;
    }
    if (!WriteSubFunction(name, comment, WindowText(Controls().entry))) {
        Status().ShowError(u"Can't Open File", kSubFunctionStatusY);
        return;
    }
    FillSubFunctionCombo();
}

void ProgrammingMode::OnMemoryKey(int slot, bool store) {
    if (store) StoreMemory(slot);
    else RecallMemory(slot);
}

void ProgrammingMode::StoreMemory(int slot) {
    // The selection travels through the clipboard, as a paste would take it.
    Controls().entry.Copy();
    CEdit hidden;
    hidden.Create(ES_MULTILINE, RECT{0, 0, 0, 0}, &m_ctx.view, 0xFFFF);
    hidden.Paste();
    std::u16string& memory = State().memory[slot - 1];
    memory = WindowText(hidden);
    hidden.DestroyWindow();
    Status().ShowError(numora_texts::Filled(slot == 1 ? IDS_STORED_AT_STO1 : IDS_STORED_AT_STO2, memory));
}

void ProgrammingMode::RecallMemory(int slot) { Controls().entry.ReplaceSel(State().memory[slot - 1].c_str(), TRUE); }
