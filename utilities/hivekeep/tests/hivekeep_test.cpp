/*
 * Runs HivekeepMain in the same process on a scoped temporary device, and checks where the dialog
 * stands, which message boxes it shows, which files it leaves on the flash disk and whether a
 * registry restore was staged. The fixture sets the interface language to English. Run queues each
 * test step for when the dialog is idle, then queues a WM_CLOSE, so the program comes back once
 * the dialog is gone. The harness records the message boxes and gives them the answers a test
 * preset with Answer. A write hook on the file layer lets a test watch or fail writes, and
 * TearDown removes it.
 */
#include "utilities/hivekeep/hivekeep.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/display/harness.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/registry_backup.h"
#include "platform/kernel/testing.h"
#include "platform/user/dialog.h"
#include "utilities/hivekeep/hivekeep_ids.h"

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string,
// because the iterator starts at end of stream.
std::string FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Hivekeep : public ::testing::Test {
protected:
    // The tests read the English texts, whatever language a fresh device has.
    Hivekeep() { registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033); }
    // Clears the write hook so a failing or watching hook cannot reach the next test, and closes
    // the registry of this test's device.
    void TearDown() override {
        files::SetWriteHook(nullptr);
        registry::CloseForTesting();
    }
    // Looks up the top-level window by the dialog's title. The result is null when no such window
    // is open, which is what Run checks after the program returns.
    static HWND Dialog() { return FindWindowW(nullptr, hivekeep::kDialogTitle); }
    // Runs the program: each step when its dialog is idle, then it is closed.
    void Run(std::vector<std::function<void()>> steps) {
        // The steps are queued before the close, so each step sees the dialog still open.
        for (auto& step : steps) t_.WhenIdle(step);
        t_.WhenIdle([] { PostMessageW(Dialog(), WM_CLOSE, 0, 0); });
        // The call comes back only after the queued WM_CLOSE has ended the dialog. It must return
        // 0, and no window with the title may be left.
        EXPECT_EQ(hivekeep::HivekeepMain(u""), 0);
        EXPECT_FALSE(Dialog());
    }
    // The message boxes shown, as "caption: text".
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> out;
        // Only calls recorded as "messagebox" are kept. Their detail is the caption, so a box
        // reads like kAskSave.
        for (const auto& c : t_.Calls())
            if (c.kind == "messagebox") out.push_back(c.detail + u": " + c.text);
        return out;
    }
    // Maps a device path such as kBackupPath to its file on the host, so std::filesystem can check
    // it.
    std::filesystem::path Host(const char16_t* path) { return device::HostPath(path); }

    // Members are built before the constructor body runs, so the temporary device already exists
    // when the constructor writes CurLang.
    device::ScopedTempDevice dev_;
    display::TestHarness t_;
};

// The expected boxes in English, "caption: text", as Boxes formats them.
const std::u16string kAskSave = u"Save Registry!: Existing registry in Flash Disk will be overwritten. Are you sure?";
const std::u16string kAskRestore = u"Restore Registry!: Existing registry in Ram will be overwritten. Are you sure?";
const std::u16string kRestoreFailed = u"Restore Registry!: Restoring Registry Failed!";

// Worked example: an outer height of 240 must put the top at 120, with the left edge at 2.
TEST_F(Hivekeep, TheDialogMovesToTheLeftEdgeAndHalfItsClientHeightDown) {
    RECT window{};
    Run({[&] { GetWindowRect(Dialog(), &window); }});
    // Its outer size is now the client size it had, and it stands half that height down.
    EXPECT_EQ(window.left, 2);
    EXPECT_GT(window.bottom - window.top, 100);
    EXPECT_EQ(window.top, (window.bottom - window.top) / 2);
}

TEST_F(Hivekeep, SaveWritesTheBackupAndSaysSo) {
    // Puts a value in the registry so the saved backup has content of its own.
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"ControlPanel", u"Contrast", 40), ERROR_SUCCESS);
    t_.Answer("messagebox", IDYES);
    Run({[&] { t_.Command(IDC_SAVE); }});
    EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kAskSave, u"Save Registry!: Registry saved successfully"}));
    // RegRestoreFile accepting the file is the check that the backup is a readable registry image.
    EXPECT_TRUE(RegRestoreFile(hivekeep::kBackupPath));  // a sound backup
}

// The busy mark shows while the backup is written and is gone before the
// message that says how it went.
TEST_F(Hivekeep, SaveShowsTheWaitCursorWhileItWrites) {
    const HCURSOR before = GetCursor();
    bool waitingWhileWriting = false;
    // The hook runs on every write and samples the cursor there. Returning ERROR_SUCCESS lets each
    // write go through.
    files::SetWriteHook([&](HANDLE, DWORD) -> DWORD {
        waitingWhileWriting = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
        return ERROR_SUCCESS;
    });
    t_.Answer("messagebox", IDYES);
    Run({[&] { t_.Command(IDC_SAVE); }});
    EXPECT_TRUE(waitingWhileWriting);
    // After the save the cursor must be the one it was before, not left on the wait cursor.
    EXPECT_EQ(GetCursor(), before);
}

TEST_F(Hivekeep, NoChangesNothing) {
    // Two answers for the two confirmation boxes: one for save, one for restore.
    t_.Answer("messagebox", IDNO);
    t_.Answer("messagebox", IDNO);
    Run({[&] { t_.Command(IDC_SAVE); }, [&] { t_.Command(IDC_RESTORE); }});
    EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kAskSave, kAskRestore}));
    // Declining leaves no backup, no working copy and no staged restore.
    EXPECT_FALSE(std::filesystem::exists(Host(hivekeep::kBackupPath)));
    EXPECT_FALSE(std::filesystem::exists(Host(hivekeep::kWorkingCopyPath)));
    EXPECT_FALSE(registry::RestoreStaged());
}

TEST_F(Hivekeep, ASaveFailingMidwayKeepsTheOldBackup) {
    // An earlier backup whose bytes the failed save must not change.
    ASSERT_TRUE(RegCopyFile(hivekeep::kBackupPath));
    const std::string old = FileBytes(Host(hivekeep::kBackupPath));
    // Changes the registry so that a new backup would differ from the old one.
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"Later", u"x", 1), ERROR_SUCCESS);
    // Every write now fails as if the disk were full.
    files::SetWriteHook([](HANDLE, DWORD) -> DWORD { return ERROR_DISK_FULL; });
    t_.Answer("messagebox", IDYES);
    Run({[&] { t_.Command(IDC_SAVE); }});
    EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kAskSave, u"Save Registry!: Saving Registry Failed!"}));
    EXPECT_EQ(FileBytes(Host(hivekeep::kBackupPath)), old);
}

TEST_F(Hivekeep, RestoreWithoutABackupFails) {
    // No backup exists on this device, so the restore has nothing to copy.
    t_.Answer("messagebox", IDYES);
    Run({[&] { t_.Command(IDC_RESTORE); }});
    EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kAskRestore, kRestoreFailed}));
    EXPECT_FALSE(registry::RestoreStaged());
}

TEST_F(Hivekeep, RestoreStagesTheWorkingCopyOfTheBackup) {
    ASSERT_TRUE(RegCopyFile(hivekeep::kBackupPath));
    t_.Answer("messagebox", IDYES);
    Run({[&] { t_.Command(IDC_RESTORE); }});
    EXPECT_EQ(Boxes(),
              (std::vector<std::u16string>{kAskRestore,
                                           u"Restore Registry!: Registry restored successfully. Please soft reset the "
                                           u"device now to complete the update!"}));
    const std::string backup = FileBytes(Host(hivekeep::kBackupPath));
    // The working copy and the staged file must both match the backup byte for byte, which shows
    // the restore went through the copy.
    EXPECT_EQ(FileBytes(Host(hivekeep::kWorkingCopyPath)), backup);
    EXPECT_EQ(FileBytes(registry::StagedRestorePath()), backup);
}

TEST_F(Hivekeep, AWorkingCopyLeftBeforeIsNotRestoredWhenTheCopyFails) {
    // An earlier restore's working copy, sound but old; this time the copy
    // over it fails (it is read-only), so the backup never reaches the restore.
    ASSERT_TRUE(RegCopyFile(hivekeep::kWorkingCopyPath));
    // The read-only attribute makes the copy over this file fail.
    ASSERT_TRUE(SetFileAttributesW(hivekeep::kWorkingCopyPath, FILE_ATTRIBUTE_READONLY));
    // Changes the registry so the backup written next differs from the stale working copy.
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"Newer", u"x", 1), ERROR_SUCCESS);
    ASSERT_TRUE(RegCopyFile(hivekeep::kBackupPath));
    t_.Answer("messagebox", IDYES);
    Run({[&] { t_.Command(IDC_RESTORE); }});
    EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kAskRestore, kRestoreFailed}));
    EXPECT_FALSE(registry::RestoreStaged());
}

TEST_F(Hivekeep, ASecondStartBringsTheFirstForward) {
    // The second start runs inside an idle step, while the first dialog is still up.
    HWND first = nullptr;
    int second = -1;
    Run({[&] {
        first = Dialog();
        // Clears the foreground first, so getting the dialog back to the front has to be the
        // second start's doing.
        SetForegroundWindow(nullptr);
        second = hivekeep::HivekeepMain(u"");
        EXPECT_EQ(GetForegroundWindow(), first);
    }});
    EXPECT_EQ(second, 0);  // and it opened no dialog of its own
    ASSERT_TRUE(first);
}

}  // namespace
