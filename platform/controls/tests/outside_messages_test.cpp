// Another process's messages to the controls of a running program. Handles
// are easy to guess (the process id, then small numbers), so a peer can name
// any control; a message that takes or returns a pointer (a toolbar's
// TB_GETBUTTON with an lParam of 0x4141...) would make the control write or
// read the program's memory there. None reaches a control: the program lives
// on and each control holds what it had.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/base/endian.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/datetime.h"
#include "platform/controls/listview.h"
#include "platform/controls/progress.h"
#include "platform/controls/propsheet.h"
#include "platform/controls/tabctrl.h"
#include "platform/controls/trackbar.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/user/control_defs.h"
#include "platform/user/user.h"

namespace {

constexpr uint64_t kGarbage = 0x4141414141414141;

// The pointer-taking (or pointer-returning) messages of each control class.
struct ClassMessages {
    const char* cls;
    std::vector<UINT> messages;
};

const ClassMessages kTable[] = {
    {"BUTTON", {WM_GETTEXT, WM_SETTEXT}},
    {"STATIC", {WM_GETTEXT, WM_SETTEXT}},
    {"EDIT", {WM_GETTEXT, WM_SETTEXT, EM_GETSEL, EM_REPLACESEL, EM_GETLINE, EM_GETRECT, EM_SETRECT, EM_SETTABSTOPS}},
    {"LISTBOX",
     {LB_ADDSTRING, LB_INSERTSTRING, LB_GETTEXT, LB_GETSELITEMS, LB_FINDSTRING, LB_SELECTSTRING, LB_GETITEMRECT,
      LB_SETTABSTOPS}},
    {"COMBOBOX",
     {WM_GETTEXT, CB_ADDSTRING, CB_INSERTSTRING, CB_GETLBTEXT, CB_FINDSTRING, CB_SELECTSTRING, CB_GETDROPPEDCONTROLRECT,
      CB_GETEDITSEL}},
    {"SCROLLBAR", {SBM_GETRANGE, SBM_SETSCROLLINFO, SBM_GETSCROLLINFO}},
    {"ToolbarWindow32", {TB_ADDBITMAP, TB_ADDBUTTONS, TB_INSERTBUTTON, TB_GETBUTTON, TB_GETITEMRECT}},
    {"CommandBar", {TB_ADDBITMAP, TB_ADDBUTTONS, TB_INSERTBUTTON, TB_GETBUTTON, TB_GETITEMRECT}},
    {"CommandBands", {RB_INSERTBANDW, RB_SETBANDINFOW, RB_GETBANDINFOW}},
    {"msctls_updown32", {UDM_GETRANGE32, UDM_GETPOS32, UDM_SETACCEL, UDM_GETACCEL}},
    {"SysListView32",
     {LVM_INSERTITEMW, LVM_GETITEMW, LVM_SETITEMW, LVM_GETITEMTEXTW, LVM_SETITEMTEXTW, LVM_SETITEMSTATE,
      LVM_GETITEMRECT, LVM_GETSUBITEMRECT, LVM_HITTEST, LVM_SUBITEMHITTEST, LVM_INSERTCOLUMNW, LVM_SETCOLUMNW,
      LVM_GETCOLUMNW, LVM_GETVIEWRECT, LVM_GETORIGIN, LVM_SORTITEMS}},
    {"SysDateTimePick32", {DTM_GETSYSTEMTIME, DTM_SETSYSTEMTIME, DTM_GETRANGE, DTM_SETRANGE, DTM_SETFORMATW}},
    {"SysMonthCal32",
     {MCM_GETCURSEL, MCM_SETCURSEL, MCM_GETSELRANGE, MCM_SETSELRANGE, MCM_GETMONTHRANGE, MCM_SETDAYSTATE,
      MCM_GETMINREQRECT, MCM_SETTODAY, MCM_GETTODAY, MCM_HITTEST, MCM_GETRANGE, MCM_SETRANGE}},
    {"SysTabControl32", {TCM_INSERTITEMW, TCM_SETITEMW, TCM_GETITEMW, TCM_GETITEMRECT, TCM_HITTEST, TCM_ADJUSTRECT}},
    {"msctls_trackbar32", {TBM_GETPTICS, TBM_GETTHUMBRECT, TBM_GETCHANNELRECT}},
    {"msctls_progress32", {PBM_GETRANGE}},
    {"PropertySheet",
     {PSM_SETCURSEL, PSM_REMOVEPAGE, PSM_ADDPAGE, PSM_ISDIALOGMESSAGE, PSM_SETTITLEW, PSM_QUERYSIBLINGS}},
};

// One request as a peer writes it to the socket, whatever its own side of
// the layer would let through: a post (kind 1) or a send (kind 2). A refused
// send is answered by the connection closing; failing to connect at all
// means the program is gone.
::testing::AssertionResult Request(const std::string& socketPath, uint32_t kind, HWND target, UINT msg) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) close(fd);
        return ::testing::AssertionFailure() << "the program is gone";
    }
    uint8_t frame[40] = {};
    le::WriteU32(frame, 0x314D5748);
    le::WriteU32(frame + 4, kind);
    le::WriteU64(frame + 8, uint64_t(reinterpret_cast<uintptr_t>(target)));
    le::WriteU32(frame + 16, msg);
    le::WriteU64(frame + 20, kGarbage);
    le::WriteI64(frame + 28, int64_t(kGarbage));
    bool refused = send(fd, frame, sizeof frame, MSG_NOSIGNAL) == ssize_t(sizeof frame);
    if (refused && kind == 2) {
        uint8_t reply[8];
        refused = recv(fd, reply, sizeof reply, 0) <= 0;
    }
    close(fd);
    return refused ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "answered";
}

TEST(OutsideMessages, NoControlTakesAPointerFromAnotherProcess) {
    device::ScopedTempDevice dev;
    device::Child peer({device::SuiteBinDir() + "/controls_test_peer", dev.dir().string(), "controls"});
    ASSERT_TRUE(peer.started());
    std::map<std::string, HWND> controls;
    std::string line;
    while (peer.ReadLine(&line) && line != "staying") {
        const size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        controls[line.substr(0, space)] =
            reinterpret_cast<HWND>(uintptr_t(std::stoull(line.substr(space + 1), nullptr, 16)));
    }
    ASSERT_EQ(line, "staying");
    const std::string socketPath = (device::RuntimeDir() / "windows" / (std::to_string(peer.pid()) + ".sock")).string();
    for (const ClassMessages& row : kTable) {
        SCOPED_TRACE(row.cls);
        ASSERT_TRUE(controls.count(row.cls));
        for (UINT msg : row.messages)
            for (uint32_t kind : {1u, 2u})
                ASSERT_TRUE(Request(socketPath, kind, controls[row.cls], msg)) << "message 0x" << std::hex << msg;
    }
    const HWND holder = FindWindowW(u"PeerControls", nullptr);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(PostMessageW(holder, WM_CLOSE, 0, 0));
    const device::ChildResult ended = peer.Finish();
    EXPECT_EQ(ended.status, 0) << ended.out;
    EXPECT_EQ(ended.out, "intact\n");
}

}  // namespace
