// Programming mode: Enter runs the program in the entry and writes its
// output under it; the subfunction list, Save, and the memory keys. A tap
// on the screen stops a run that does not end.
#include <memory>

#include "calculator/dialogs/load_subfunction_dlg.h"
#include "calculator/dialogs/make_subfunction_dlg.h"
#include "calculator/engine/basic_interpreter.h"
#include "calculator/res/ids.h"
#include "calculator/view/calc_view.h"
#include "calculator/data/subfunction_store.h"

namespace {

// The status line of the subfunction reports sits a little higher.
constexpr int kSubFunctionStatusY = 87;

// The run's stop check: a pen put down anywhere ends the run (the tap is
// taken, so it presses nothing).
bool PenWentDown(void*) {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE) != 0;
}

}  // namespace

void CCalcView::RunProgram() {
    const std::u16string program = WindowText(m_entry);
    auto interpreter = std::make_unique<CBasicInterpreter>();
    interpreter->SetPollHook(PenWentDown, nullptr);
    try {
        if (!interpreter->LoadProgram(program)) {
            ShowStatusError(u"Memory allocation failure!");
            return;
        }
        interpreter->Run();
    } catch (const CBasicInterpreter::Error&) {
        CaretToEnd(m_entry);
        ShowStatusError(interpreter->GetErrorText());
        return;
    }
    m_entry.SetWindowText((program + u"\r\n" + interpreter->GetOutputText()).c_str());
    CaretToEnd(m_entry);
}

void CCalcView::FillSubFunctionCombo() {
    m_categoryCombo.ResetContent();
    for (const SubFunctionEntry& e : ListSubFunctions()) m_categoryCombo.AddString(e.name.c_str());
}

void CCalcView::SetSubFunctionInfo(const std::u16string& name, const std::u16string& comment) {
    m_subFunctionName = name;
    m_subFunctionComment = comment;
}

void CCalcView::OnSubFunctionSelChange() {
    if (m_settings.mode != kModeProgramming) return;
    const int selected = m_categoryCombo.GetCurSel();
    if (m_categoryCombo.GetCount() <= 0 || selected < 0) {
        CaretToEnd(m_entry);
        return;
    }
    CString chosen;
    m_categoryCombo.GetLBText(selected, chosen);
    const std::u16string name(chosen.GetString(), size_t(chosen.GetLength()));
    if (m_fresh) {
        m_entry.SetWindowText(u"");
        m_fresh = false;
    }
    m_entry.ReplaceSel(name.c_str(), TRUE);
    // Select the parameter list of the name's first occurrence, so typing
    // replaces it; a name without one leaves the caret behind the name.
    const std::u16string text = WindowText(m_entry);
    const size_t at = text.find(name);
    const size_t open = name.find(u'('), close = name.find(u')');
    if (at != std::u16string::npos && open != std::u16string::npos && close != std::u16string::npos && close > open)
        m_entry.SetSel(int(at + open + 1), int(at + close));
    m_entry.SetFocus();
}

void CCalcView::OnSubFunctionSave() {
    if (m_subFunctionName.empty()) {
        ShowStatusError(u"Input the SubFunction Name");
        return;
    }
    if (!WriteSubFunction(m_subFunctionName, m_subFunctionComment, WindowText(m_entry))) {
        ShowStatusError(u"Can't Open File");
        return;
    }
    FillSubFunctionCombo();
}

void CCalcView::OnSubFunctionMake() {
    CMakeSubFunctionDlg dlg(
        [this](const std::u16string& name, const std::u16string& comment) { SaveSubFunction(name, comment); },
        GetParent());
    dlg.DoModal();
}

void CCalcView::OnSubFunctionLoad() {
    CLoadSubFunctionDlg dlg([this](const std::u16string& program) { InsertIntoProgram(program); },
                            [this] { ShowStatusError(u"Can't Open File", 87); }, GetParent());
    dlg.DoModal();
}

void CCalcView::OnUpdateProgrammingOnly(CCmdUI* ui) { ui->Enable(m_settings.mode == kModeProgramming); }

// Makes a subfunction file from the Make dialog's two texts and the program.
void CCalcView::SaveSubFunction(const std::u16string& name, const std::u16string& comment) {
    SetSubFunctionInfo(name, comment);
    if (name.empty()) {
        ShowStatusError(u"Input the SubFunction Name", kSubFunctionStatusY);
        return;
    }
    if (!WriteSubFunction(name, comment, WindowText(m_entry))) {
        ShowStatusError(u"Can't Open File", kSubFunctionStatusY);
        return;
    }
    FillSubFunctionCombo();
}

void CCalcView::InsertIntoProgram(const std::u16string& text) { m_entry.ReplaceSel(text.c_str(), TRUE); }

void CCalcView::StoreMemory(int slot) {
    // The selection travels through the clipboard, as a paste would take it.
    m_entry.Copy();
    CEdit hidden;
    hidden.Create(ES_MULTILINE, RECT{0, 0, 0, 0}, this, 0xFFFF);
    hidden.Paste();
    std::u16string& memory = slot == 1 ? m_memory1 : m_memory2;
    memory = WindowText(hidden);
    hidden.DestroyWindow();
    ShowStatusError(u"'" + memory + (slot == 1 ? u"'is stored at sto1 Button" : u"'is stored at sto2 Button"));
}

void CCalcView::RecallMemory(int slot) { m_entry.ReplaceSel((slot == 1 ? m_memory1 : m_memory2).c_str(), TRUE); }
