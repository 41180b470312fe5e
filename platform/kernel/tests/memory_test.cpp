/*
 * Exercises the local heap through a fixed block, a moveable block and handles that are not live
 * blocks, checking sizes, contents, lock counts and error codes. A fixed block may shrink in
 * place, but it must not grow without LMEM_MOVEABLE.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/error.h"
#include "platform/kernel/memory.h"

TEST(LocalMemory, FixedAndMoveableBlocks) {
    HLOCAL fixed = LocalAlloc(LPTR, 16);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(LocalSize(fixed), 16u);
    // LPTR gives zeroed memory, so every one of the 16 bytes reads 0.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<unsigned char*>(fixed)[i], 0);
    // A fixed block shrinks in place but does not move unless allowed to.
    EXPECT_EQ(LocalReAlloc(fixed, 8, 0), fixed);
    EXPECT_EQ(LocalSize(fixed), 8u);
    // Growing from 8 to 4096 with flags 0 would need a move, so it fails and the size stays 8.
    EXPECT_EQ(LocalReAlloc(fixed, 4096, 0), nullptr);
    EXPECT_EQ(LocalSize(fixed), 8u);
    std::memcpy(fixed, "abcdefgh", 8);
    HLOCAL grown = LocalReAlloc(fixed, 4096, LMEM_MOVEABLE | LMEM_ZEROINIT);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "abcdefgh", 8), 0);
    // With LMEM_ZEROINIT the added bytes are zeroed, so the last one, index 4095, reads 0.
    EXPECT_EQ(static_cast<unsigned char*>(grown)[4095], 0);
    EXPECT_EQ(LocalFree(grown), nullptr);

    HLOCAL moveable = LocalAlloc(LHND, 10);
    ASSERT_NE(moveable, nullptr);
    void* p = LocalLock(moveable);
    EXPECT_EQ(p, moveable);  // the handle is the address
    EXPECT_EQ(LocalLock(moveable), p);
    EXPECT_TRUE(LocalUnlock(moveable));
    // Two locks were taken, so the first unlock returns TRUE. The second brings the count to zero
    // and returns FALSE with NO_ERROR, and a third fails with ERROR_NOT_LOCKED.
    EXPECT_FALSE(LocalUnlock(moveable));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_FALSE(LocalUnlock(moveable));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    std::memcpy(moveable, "0123456789", 10);
    HLOCAL bigger = LocalReAlloc(moveable, 1 << 20, LMEM_MOVEABLE);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(std::memcmp(bigger, "0123456789", 10), 0);
    EXPECT_EQ(LocalSize(bigger), size_t(1) << 20);
    EXPECT_EQ(LocalFree(bigger), nullptr);

    // Handles that are not live blocks are refused, not touched.
    int local = 0;
    // On failure LocalFree hands back the handle it was given.
    EXPECT_EQ(LocalFree(&local), static_cast<HLOCAL>(&local));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // bigger was freed earlier, so its size reads 0.
    EXPECT_EQ(LocalSize(bigger), 0u);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}
