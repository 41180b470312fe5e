// Message maps: each class that handles messages keeps one static table of
// entries, consulted before its base class's table.
//
//   class CMyView : public CView {
//       DECLARE_MESSAGE_MAP()
//       void OnPaint();
//       void OnSave();
//   };
//   BEGIN_MESSAGE_MAP(CMyView, CView)
//       ON_WM_PAINT()
//       ON_COMMAND(ID_FILE_SAVE, OnSave)
//   END_MESSAGE_MAP()
//
// An entry holds a plain function made for it by a template that knows the
// class and the handler: the handler's type is checked where the map names it
// (a handler of the wrong signature does not compile), and no member pointer
// is ever cast. Messages of another process (WM_USER and above) reach only an
// entry that says it takes them (ON_MESSAGE_EXTERNAL); the handler then reads
// its arguments as numbers, never as pointers. A window attached to an object
// accepts from outside exactly those messages: any other private message of
// another process is refused before it reaches the window.
#pragma once
#include <cstdint>
#include <type_traits>

#include "platform/classlib/geometry.h"
#include "platform/user/control_defs.h"
#include "platform/user/user.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CScrollBar;

// OnCmdMsg's codes beside a control's notification code.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

enum class MapEntryKind : uint8_t {
    End,
    Message,          // a window message (cracked, or ON_MESSAGE)
    Command,          // WM_COMMAND from a menu, an accelerator or a control (by notification code)
    UpdateCommandUI,  // keeping a command's menu item or button current
    Notify,           // WM_NOTIFY by code and control id
    ReflectCommand,   // the control's own WM_COMMAND notification, sent back to it
    ReflectNotify,    // the control's own WM_NOTIFY, sent back to it
    ReflectMessage,   // WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR* about the control, sent back to it
};

// What a handler gets: the message and, for commands and notifications, the
// id and the extra argument (a CCmdUI*, or the notification's NMHDR*/LRESULT*).
struct MapCall {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT id = 0;
    CCmdUI* cmdUI = nullptr;
    NMHDR* notify = nullptr;
    LRESULT* result = nullptr;
};

using MapHandler = LRESULT (*)(CCmdTarget* self, const MapCall& call);

struct MessageMapEntry {
    MapEntryKind kind;
    UINT message;  // the window message, or the notification code
    UINT firstId;
    UINT lastId;
    bool fromOtherProcess;  // a message another process sent may reach it
    MapHandler handler;
};

struct MessageMap {
    const MessageMap* (*base)();     // null for the root
    const MessageMapEntry* entries;  // ends with an End entry
};

namespace classlib {

// ---- Handler calls, one per handler signature ----------------------------------
// The message's arguments are taken apart here, once, for every map.

template <class T, class C, class R>
LRESULT Crack(T* t, R (C::*f)(), const MapCall&) {
    if constexpr (std::is_void_v<R>) {
        (t->*f)();
        return 0;
    } else {
        return LRESULT((t->*f)());
    }
}
template <class T, class C>
LRESULT Crack(T* t, int (C::*f)(LPCREATESTRUCTW), const MapCall& c) {
    return (t->*f)(reinterpret_cast<LPCREATESTRUCTW>(c.lParam));
}
template <class T, class C>
LRESULT Crack(T* t, void (C::*f)(UINT, CPoint), const MapCall& c) {  // pen messages
    (t->*f)(UINT(c.wParam), CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)));
    return 0;
}
template <class T, class C>
LRESULT Crack(T* t, void (C::*f)(UINT, int, int), const MapCall& c) {  // WM_SIZE
    (t->*f)(UINT(c.wParam), int(LOWORD(uintptr_t(c.lParam))), int(HIWORD(uintptr_t(c.lParam))));
    return 0;
}
template <class T, class C>
LRESULT Crack(T* t, void (C::*f)(UINT_PTR), const MapCall& c) {  // WM_TIMER
    (t->*f)(UINT_PTR(c.wParam));
    return 0;
}
template <class T, class C>
LRESULT Crack(T* t, void (C::*f)(UINT, UINT, UINT), const MapCall& c) {  // keys and characters
    (t->*f)(UINT(c.wParam), UINT(LOWORD(uintptr_t(c.lParam))), UINT(HIWORD(uintptr_t(c.lParam))));
    return 0;
}
template <class T, class C>
LRESULT Crack(T* t, void (C::*f)(UINT, LPCWSTR), const MapCall& c) {  // WM_SETTINGCHANGE
    (t->*f)(UINT(c.wParam), reinterpret_cast<LPCWSTR>(c.lParam));
    return 0;
}
template <class T, class C>
LRESULT Crack(T* t, void (C::*f)(int, LPDRAWITEMSTRUCT), const MapCall& c) {
    (t->*f)(int(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));
    return TRUE;
}
template <class T, class C>
LRESULT Crack(T* t, void (C::*f)(int, LPMEASUREITEMSTRUCT), const MapCall& c) {
    (t->*f)(int(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam));
    return TRUE;
}
// The handlers that take window and DC objects (CallFocus, CallEraseBkgnd,
// CallCtlColor, CallScroll) are in wnd.h, which knows those objects.

template <class T, auto F>
LRESULT CallCracked(CCmdTarget* self, const MapCall& c) {
    return Crack(static_cast<T*>(self), F, c);
}

template <class T, auto F>
LRESULT CallMessage(CCmdTarget* self, const MapCall& c) {
    return (static_cast<T*>(self)->*F)(c.wParam, c.lParam);
}
template <class T, auto F>
LRESULT CallCommand(CCmdTarget* self, const MapCall&) {
    (static_cast<T*>(self)->*F)();
    return 0;
}
template <class T, auto F>
LRESULT CallCommandRange(CCmdTarget* self, const MapCall& c) {
    (static_cast<T*>(self)->*F)(c.id);
    return 0;
}
template <class T, auto F>
LRESULT CallUpdate(CCmdTarget* self, const MapCall& c) {
    (static_cast<T*>(self)->*F)(c.cmdUI);
    return 0;
}
template <class T, auto F>
LRESULT CallNotify(CCmdTarget* self, const MapCall& c) {
    (static_cast<T*>(self)->*F)(c.notify, c.result);
    return 0;
}
template <class T, auto F>
LRESULT CallDrawItemReflect(CCmdTarget* self, const MapCall& c) {
    (static_cast<T*>(self)->*F)(reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));
    return TRUE;
}
template <class T, auto F>
LRESULT CallMeasureItemReflect(CCmdTarget* self, const MapCall& c) {
    (static_cast<T*>(self)->*F)(reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam));
    return TRUE;
}

constexpr MessageMapEntry Entry(MapEntryKind kind, UINT message, UINT first, UINT last, MapHandler h,
                                bool fromOther = false) {
    return MessageMapEntry{kind, message, first, last, fromOther, h};
}

}  // namespace classlib

// ---- Declaring and defining a map -------------------------------------------------

#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const MessageMap* GetThisMessageMap();     \
    const MessageMap* GetMessageMap() const override; \
                                                      \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const MessageMap* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                   \
    classlib::Entry(MapEntryKind::End, 0, 0, 0, nullptr)                    \
    }                                                                       \
    ;                                                                       \
    static const MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                            \
    }

// ---- Entries ------------------------------------------------------------------------

#define AFX_CRACKED(msg, fn) \
    classlib::Entry(MapEntryKind::Message, msg, 0, 0, &classlib::CallCracked<ThisClass, &ThisClass::fn>),

#define ON_WM_CREATE() AFX_CRACKED(WM_CREATE, OnCreate)
#define ON_WM_DESTROY() AFX_CRACKED(WM_DESTROY, OnDestroy)
#define ON_WM_CLOSE() AFX_CRACKED(WM_CLOSE, OnClose)
#define ON_WM_PAINT() AFX_CRACKED(WM_PAINT, OnPaint)
#define ON_WM_SIZE() AFX_CRACKED(WM_SIZE, OnSize)
#define ON_WM_TIMER() AFX_CRACKED(WM_TIMER, OnTimer)
#define ON_WM_LBUTTONDOWN() AFX_CRACKED(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_CRACKED(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_CRACKED(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_CRACKED(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_KEYDOWN() AFX_CRACKED(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_CRACKED(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_CRACKED(WM_CHAR, OnChar)
#define ON_WM_SETTINGCHANGE() AFX_CRACKED(WM_SETTINGCHANGE, OnSettingChange)
#define ON_WM_DRAWITEM() AFX_CRACKED(WM_DRAWITEM, OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_CRACKED(WM_MEASUREITEM, OnMeasureItem)
// Handlers taking windows or device contexts: see wnd.h.
#define ON_WM_SETFOCUS() \
    classlib::Entry(MapEntryKind::Message, WM_SETFOCUS, 0, 0, &classlib::CallFocus<ThisClass, &ThisClass::OnSetFocus>),
#define ON_WM_KILLFOCUS()                                      \
    classlib::Entry(MapEntryKind::Message, WM_KILLFOCUS, 0, 0, \
                    &classlib::CallFocus<ThisClass, &ThisClass::OnKillFocus>),
#define ON_WM_ERASEBKGND()                                      \
    classlib::Entry(MapEntryKind::Message, WM_ERASEBKGND, 0, 0, \
                    &classlib::CallEraseBkgnd<ThisClass, &ThisClass::OnEraseBkgnd>),
#define ON_WM_CTLCOLOR()                                                             \
    classlib::Entry(MapEntryKind::Message, WM_CTLCOLOREDIT, 0, 0,                    \
                    &classlib::CallCtlColor<ThisClass, &ThisClass::OnCtlColor>),     \
        classlib::Entry(MapEntryKind::Message, WM_CTLCOLORSTATIC, 0, 0,              \
                        &classlib::CallCtlColor<ThisClass, &ThisClass::OnCtlColor>), \
        classlib::Entry(MapEntryKind::Message, WM_CTLCOLORBTN, 0, 0,                 \
                        &classlib::CallCtlColor<ThisClass, &ThisClass::OnCtlColor>), \
        classlib::Entry(MapEntryKind::Message, WM_CTLCOLORLISTBOX, 0, 0,             \
                        &classlib::CallCtlColor<ThisClass, &ThisClass::OnCtlColor>), \
        classlib::Entry(MapEntryKind::Message, WM_CTLCOLORDLG, 0, 0,                 \
                        &classlib::CallCtlColor<ThisClass, &ThisClass::OnCtlColor>),
#define ON_WM_HSCROLL() \
    classlib::Entry(MapEntryKind::Message, WM_HSCROLL, 0, 0, &classlib::CallScroll<ThisClass, &ThisClass::OnHScroll>),
#define ON_WM_VSCROLL() \
    classlib::Entry(MapEntryKind::Message, WM_VSCROLL, 0, 0, &classlib::CallScroll<ThisClass, &ThisClass::OnVScroll>),

// LRESULT fn(WPARAM, LPARAM), only for this process's messages.
#define ON_MESSAGE(msg, fn) \
    classlib::Entry(MapEntryKind::Message, msg, 0, 0, &classlib::CallMessage<ThisClass, &ThisClass::fn>),
// The same, also for the message when another process posts or sends it.
#define ON_MESSAGE_EXTERNAL(msg, fn) \
    classlib::Entry(MapEntryKind::Message, msg, 0, 0, &classlib::CallMessage<ThisClass, &ThisClass::fn>, true),

// void fn()
#define ON_COMMAND(id, fn) \
    classlib::Entry(MapEntryKind::Command, CN_COMMAND, id, id, &classlib::CallCommand<ThisClass, &ThisClass::fn>),
// void fn(UINT id)
#define ON_COMMAND_RANGE(first, last, fn)                           \
    classlib::Entry(MapEntryKind::Command, CN_COMMAND, first, last, \
                    &classlib::CallCommandRange<ThisClass, &ThisClass::fn>),
// void fn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, fn) \
    classlib::Entry(MapEntryKind::UpdateCommandUI, 0, id, id, &classlib::CallUpdate<ThisClass, &ThisClass::fn>),
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn) \
    classlib::Entry(MapEntryKind::UpdateCommandUI, 0, first, last, &classlib::CallUpdate<ThisClass, &ThisClass::fn>),
// void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn) \
    classlib::Entry(MapEntryKind::Notify, UINT(code), id, id, &classlib::CallNotify<ThisClass, &ThisClass::fn>),
#define ON_NOTIFY_RANGE(code, first, last, fn) \
    classlib::Entry(MapEntryKind::Notify, UINT(code), first, last, &classlib::CallNotify<ThisClass, &ThisClass::fn>),

// A control's notification by code: void fn()
#define ON_CONTROL(code, id, fn) \
    classlib::Entry(MapEntryKind::Command, code, id, id, &classlib::CallCommand<ThisClass, &ThisClass::fn>),
// A notification from any control of an id range: void fn(UINT id)
#define ON_CONTROL_RANGE(code, first, last, fn) \
    classlib::Entry(MapEntryKind::Command, code, first, last, &classlib::CallCommandRange<ThisClass, &ThisClass::fn>),
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)

// Reflected forms, in the control's own map.
#define ON_CONTROL_REFLECT(code, fn) \
    classlib::Entry(MapEntryKind::ReflectCommand, code, 0, 0, &classlib::CallCommand<ThisClass, &ThisClass::fn>),
#define ON_BN_CLICKED_REFLECT(fn) ON_CONTROL_REFLECT(BN_CLICKED, fn)
#define ON_EN_CHANGE_REFLECT(fn) ON_CONTROL_REFLECT(EN_CHANGE, fn)
#define ON_CBN_SELCHANGE_REFLECT(fn) ON_CONTROL_REFLECT(CBN_SELCHANGE, fn)
#define ON_LBN_SELCHANGE_REFLECT(fn) ON_CONTROL_REFLECT(LBN_SELCHANGE, fn)
#define ON_NOTIFY_REFLECT(code, fn) \
    classlib::Entry(MapEntryKind::ReflectNotify, UINT(code), 0, 0, &classlib::CallNotify<ThisClass, &ThisClass::fn>),
// void DrawItem(LPDRAWITEMSTRUCT), void MeasureItem(LPMEASUREITEMSTRUCT), HBRUSH CtlColor(CDC*, UINT)
#define ON_WM_DRAWITEM_REFLECT()                                     \
    classlib::Entry(MapEntryKind::ReflectMessage, WM_DRAWITEM, 0, 0, \
                    &classlib::CallDrawItemReflect<ThisClass, &ThisClass::DrawItem>),
#define ON_WM_MEASUREITEM_REFLECT()                                     \
    classlib::Entry(MapEntryKind::ReflectMessage, WM_MEASUREITEM, 0, 0, \
                    &classlib::CallMeasureItemReflect<ThisClass, &ThisClass::MeasureItem>),
#define ON_WM_CTLCOLOR_REFLECT()                                                          \
    classlib::Entry(MapEntryKind::ReflectMessage, WM_CTLCOLOREDIT, 0, 0,                  \
                    &classlib::CallCtlColorReflect<ThisClass, &ThisClass::CtlColor>),     \
        classlib::Entry(MapEntryKind::ReflectMessage, WM_CTLCOLORSTATIC, 0, 0,            \
                        &classlib::CallCtlColorReflect<ThisClass, &ThisClass::CtlColor>), \
        classlib::Entry(MapEntryKind::ReflectMessage, WM_CTLCOLORBTN, 0, 0,               \
                        &classlib::CallCtlColorReflect<ThisClass, &ThisClass::CtlColor>), \
        classlib::Entry(MapEntryKind::ReflectMessage, WM_CTLCOLORLISTBOX, 0, 0,           \
                        &classlib::CallCtlColorReflect<ThisClass, &ThisClass::CtlColor>),
