// A fresh session on a throw-away device folder, with a host whose password
// answers a test queues, and small helpers for files.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/formula/compiler.h"
#include "engine/edit/context.h"
#include "engine/model/fake_host.h"
#include "engine/model/heap.h"
#include "engine/model/locale.h"
#include "engine/model/workbook.h"
#include "engine/tests/test_session.h"
#include "fileio/streams/password.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/testing.h"

// Answers password questions from a queue (cancel when it is empty) and
// records the messages shown.
class FileTestHost : public FakeEngineHost {
public:
    bool PromptPassword(std::u16string& password) override {
        ++passwordQuestions;
        if (passwords.empty()) return false;
        password = passwords.front();
        passwords.pop_front();
        return true;
    }
    std::deque<std::u16string> passwords;
    int passwordQuestions = 0;
};

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_.Start();
        SetEngineHost(&host);
        TheLocale() = LocaleInfo();
        InstallFormulaHooks();
        // Argon2id at its cheapest: the tests check the format, not the cost.
        SetPasswordKeyCost(1, 8);
    }
    void TearDown() override {
        files::SetWriteHook({});
        SetPasswordKeyCost(0, 0);
        SetEngineHost(nullptr);
        EndSession();
    }
    void FreshSession() { session_.Fresh(); }
    void EndSession() { session_.End(); }

    // A new workbook of n sheets as the open one.
    WorkbookDoc* NewBook(int sheets = 1) {
        WorkbookDoc* doc = NewWorkbookDoc();
        EXPECT_NE(doc, nullptr);
        if (doc) WorkbookNew(*doc, sheets);
        return doc;
    }

    static std::string ReadBytes(const char16_t* path) {
        HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "<missing>";
        std::string out;
        char buf[65536];
        DWORD n = 0;
        while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
        CloseHandle(h);
        return out;
    }
    static void WriteBytes(const char16_t* path, const std::string& bytes) {
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        if (!bytes.empty()) {
            ASSERT_TRUE(WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr));
        }
        CloseHandle(h);
    }

    device::ScopedTempDevice device_;
    FileTestHost host;
    TestSession session_;
};
