// COptionView: the tasks program's options screen over the list: the three
// TASK_OPTIONS switches and the reminder sound file. The sound is written as
// soon as the file dialog closes; the switches when the view is destroyed,
// into the frame's options and the registry.
#pragma once
#include <string>

#include "platform/classlib/controls.h"
#include "platform/classlib/view.h"

namespace agendo {

constexpr UINT kOptionViewId = 147;
constexpr UINT kRemindersBoxId = 1005;
constexpr UINT kDatesBoxId = 1006;
constexpr UINT kLargeFontBoxId = 1007;
constexpr UINT kChangeSoundId = 1080;
constexpr UINT kSoundEditId = 1081;

// The sound path as the edit shows it: every ".wav" taken out.
std::u16string SoundShownText(std::u16string path);

class COptionView : public CView {
public:
    // `options`: the frame's options, read at creation and set at destruction.
    explicit COptionView(DWORD* options);
    ~COptionView() override;

    BOOL Create(CWnd* parent, const RECT& rect);
    const std::u16string& SoundPath() const { return m_sound; }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDraw(CDC* pDC) override;
    void PostNcDestroy() override { delete this; }

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnDestroy();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    void ChooseSound();
    void ReadBoxes();

    DWORD* m_options;
    CButton m_boxes[3];
    bool m_checked[3] = {};
    CEdit m_soundEdit;
    CButton m_change;
    std::u16string m_sound;
    HBRUSH m_white = nullptr;
};

}  // namespace agendo
