// Graph: Y1 and Y2 typed as expressions of X and the four limits; Enter
// opens the graph window on them. Three function pages like Engineering's,
// with an "x" key that inserts X.
#pragma once
#include "calculator/view/modes/calc_mode.h"

class GraphMode : public CalcMode {
public:
    using CalcMode::CalcMode;
    ModeId Id() const override { return ModeId::Graph; }
    int Page() const override;
    std::span<const Placement> Layout() const override;
    void Enter() override;
    CEdit& EntryEdit() override { return Controls().value; }
    void PaintLabels(CDC& dc) override;
    // The hardware Enter key reaches the edit.
    bool TakesHardwareEnter() const override { return false; }
    void OnEnter() override;
    bool OnChKey() override;

private:
    ChPages m_pages;
};
