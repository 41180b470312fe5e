#include "platform/classlib/critical_section.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The other thread's answer to TryLock, made while this thread holds the lock
// and collected once it has finished: no timing involved.
bool TryFromAnotherThread(CCriticalSection& cs) {
    bool got = false;
    std::thread other([&] {
        got = cs.TryLock();
        if (got) cs.Unlock();
    });
    other.join();
    return got;
}

TEST(CriticalSectionTest, HeldUntilLeftAsOftenAsTaken) {
    CCriticalSection cs;
    EXPECT_TRUE(cs.Lock());
    EXPECT_TRUE(cs.TryLock());  // the holder may take it again
    EXPECT_FALSE(TryFromAnotherThread(cs));
    cs.Unlock();
    EXPECT_FALSE(TryFromAnotherThread(cs));
    cs.Unlock();
    EXPECT_TRUE(TryFromAnotherThread(cs));
}

TEST(CriticalSectionTest, GuardsACounter) {
    CCriticalSection cs;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            cs.Lock();
            ++counter;
            cs.Unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

}  // namespace
