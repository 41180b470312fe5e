#include <gtest/gtest.h>

#include "engine/model/password.h"

namespace {

TEST(Password, ChecksumIsDeterministicAndOrderSensitive) {
    EXPECT_EQ(PasswordChecksum(u""), 0u);
    EXPECT_EQ(PasswordChecksum(u"secret"), PasswordChecksum(u"secret"));
    EXPECT_NE(PasswordChecksum(u"secret"), PasswordChecksum(u"secreT"));
    EXPECT_NE(PasswordChecksum(u"ab"), PasswordChecksum(u"ba"));
    // A password whose weighted sum folds to 0 still counts as a password.
    EXPECT_EQ(PasswordChecksum(u"s\u8DE6\uD238"), 1u);
}

}  // namespace
