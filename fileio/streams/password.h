// Workbook passwords: the key that enciphers a native workbook file after its
// password record, and that record's bytes.
//
// The key comes from the password by Argon2id with a random salt; three
// sub-keys are derived from it: the XChaCha20 key of the stream cipher, the
// Poly1305 key of the MAC over the enciphered bytes (a new salt with every
// save makes it a new key for every file, as Poly1305 needs), and a verifier
// that tells a wrong password before anything is deciphered. The file keeps the salt,
// the cost, the cipher's nonce and the verifier, never the password or
// anything a password can be checked against without the key derivation.
//
// Password record data (type 28), 84 bytes, little-endian:
//   u32 scheme: 1 = Argon2id / XChaCha20 by stream position / Poly1305
//   u32 Argon2id passes
//   u32 Argon2id memory in KiB
//   16 bytes salt, 24 bytes nonce, 32 bytes verifier
#pragma once
#include <cstdint>

#include "platform/base/types.h"

constexpr uint32_t kPasswordScheme = 1;
constexpr uint32_t kPasswordRecordSize = 84;
constexpr uint32_t kPasswordKeyBytes = 32;
constexpr uint32_t kPasswordNonceBytes = 24;
constexpr uint32_t kPasswordSaltBytes = 16;
constexpr uint32_t kPasswordMacBytes = 16;

struct PasswordRecord {
    uint32_t scheme = kPasswordScheme;
    uint32_t passes = 0;
    uint32_t memoryKiB = 0;
    uint8_t salt[kPasswordSaltBytes] = {};
    uint8_t nonce[kPasswordNonceBytes] = {};
    uint8_t verifier[kPasswordKeyBytes] = {};
};

// Makes the process one whose memory no core dump shows (and no debugger of
// the same user attaches to), for the rest of its life: once a password or
// a key has been held, the password and the deciphered cells may be anywhere
// in memory.
void KeepSecretsOutOfCoreDumps();

// The keys of one file. Wiped when destroyed; while one exists (and after)
// the process is kept out of core dumps.
struct PasswordKey {
    uint8_t cipher[kPasswordKeyBytes] = {};
    uint8_t mac[kPasswordKeyBytes] = {};
    uint8_t nonce[kPasswordNonceBytes] = {};

    PasswordKey() { KeepSecretsOutOfCoreDumps(); }
    PasswordKey(const PasswordKey&) = delete;
    PasswordKey& operator=(const PasswordKey&) = delete;
    ~PasswordKey();
};

void WritePasswordRecord(const PasswordRecord& record, uint8_t* out /* kPasswordRecordSize */);
// False for data of another size, another scheme, or a cost outside what a
// reader agrees to spend (a file must not make the reader hang or exhaust
// memory before the password is even checked).
bool ParsePasswordRecord(const uint8_t* data, uint32_t length, PasswordRecord& out);

// A record with a fresh salt and nonce for the password, and its keys. False
// when the key derivation cannot get its memory.
bool MakePasswordKey(const WCHAR* password, PasswordRecord& record, PasswordKey& key);

enum class PasswordCheck { Opened, Wrong, OutOfMemory };
// The keys of a record for a password; Wrong when the verifier does not match.
PasswordCheck OpenPasswordKey(const WCHAR* password, const PasswordRecord& record, PasswordKey& key);

// The Argon2id cost of new records (tests make it cheap); 0, 0 restores the
// default (the library's interactive cost).
void SetPasswordKeyCost(uint32_t passes, uint32_t memoryKiB);

// Keystream and MAC of one enciphered stream. Every enciphered byte sits at a
// stream position p and is XORed with byte p of the XChaCha20 keystream, so
// pieces can be enciphered in any size and read back in place. The MAC runs
// over the associated bytes given at the start (the plain records before the
// cipher begins) and then over every enciphered byte in stream order, until
// it is finished.
class StreamCipher {
public:
    StreamCipher(const PasswordKey& key, const uint8_t* associated, uint32_t associatedLength);
    StreamCipher(const StreamCipher&) = delete;
    StreamCipher& operator=(const StreamCipher&) = delete;
    ~StreamCipher();

    // Plain to cipher text in place, then into the MAC.
    void Encipher(uint64_t position, uint8_t* data, uint32_t count);
    // Cipher text into the MAC, then to plain text in place.
    void Decipher(uint64_t position, uint8_t* data, uint32_t count);
    // The MAC of everything so far; later bytes are still (de)ciphered but no
    // longer authenticated.
    void FinishMac(uint8_t* tag /* kPasswordMacBytes */);
    bool MacFinished() const { return macFinished_; }

private:
    void Xor(uint64_t position, uint8_t* data, uint32_t count);
    void Authenticate(const uint8_t* data, uint32_t count);

    struct State;
    State* state_;
    bool macFinished_ = false;
};
