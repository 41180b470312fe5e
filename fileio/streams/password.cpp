/*
 * Turns a workbook password into keys and runs the cipher and MAC of an enciphered stream.
 * MakePasswordKey fills a record with a fresh salt, nonce and the current cost, while
 * OpenPasswordKey uses a record that ParsePasswordRecord accepted. Both go through DeriveKeys,
 * which hashes the password with Argon2id and splits the result into cipher, MAC and verifier
 * keys. A StreamCipher copies those keys and feeds the associated bytes to Poly1305 first. It then
 * XORs pieces at any stream position from a kept 4096-byte stretch of keystream, and the MAC takes
 * cipher text in call order until FinishMac.
 */
#include "fileio/streams/password.h"

#include <sys/prctl.h>

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "platform/base/endian.h"

namespace {

// What a reader agrees to spend on a file's key: the default cost with room
// to spare, far below anything that would stall the program.
constexpr uint32_t kMaxPasses = 10;
// Readers refuse records asking for less memory than the library minimum or more than 256 MiB.
constexpr uint32_t kMinMemoryKiB = crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024;
constexpr uint32_t kMaxMemoryKiB = 256 * 1024;

// Zero in either means the library's interactive default; SetPasswordKeyCost sets both and affects
// only records made afterwards.
uint32_t g_passes = 0;
uint32_t g_memoryKiB = 0;

constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "LumoBook";
enum SubKey : uint64_t { kSubKeyCipher = 1, kSubKeyMac = 2, kSubKeyVerifier = 3 };

void EnsureSodium() {
    // Idempotent; it fails only without a random source, which this program
    // cannot do without either.
    if (sodium_init() < 0) abort();
}

uint32_t DefaultPasses() { return g_passes ? g_passes : uint32_t(crypto_pwhash_OPSLIMIT_INTERACTIVE); }
uint32_t DefaultMemoryKiB() { return g_memoryKiB ? g_memoryKiB : uint32_t(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024); }

// The three sub-keys of a password under a record's salt and cost; false
// when Argon2id cannot get its memory.
bool DeriveKeys(const WCHAR* password, const PasswordRecord& record, PasswordKey& key,
                uint8_t* verifier /* kPasswordKeyBytes */) {
    EnsureSodium();
    // The password's UTF-16 units, little-endian, whatever the host order.
    uint8_t units[64];
    size_t n = 0;
    // At most 32 units are hashed, so a 40-unit password contributes only its first 32 (64 bytes);
    // a null password hashes none.
    for (; password && password[n] && n < sizeof units / 2; ++n) le::WriteU16(units + 2 * n, password[n]);
    uint8_t master[kPasswordKeyBytes];
    // The size_t cast keeps KiB times 1024 from wrapping in 32 bits on a 64-bit host; 65536 KiB
    // becomes 67108864 bytes.
    int rc = crypto_pwhash(master, sizeof master, reinterpret_cast<const char*>(units), 2 * n, record.salt,
                           record.passes, size_t(record.memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(units, sizeof units);
    if (rc != 0) return false;
    crypto_kdf_derive_from_key(key.cipher, kPasswordKeyBytes, kSubKeyCipher, kKdfContext, master);
    crypto_kdf_derive_from_key(key.mac, kPasswordKeyBytes, kSubKeyMac, kKdfContext, master);
    crypto_kdf_derive_from_key(verifier, kPasswordKeyBytes, kSubKeyVerifier, kKdfContext, master);
    std::memcpy(key.nonce, record.nonce, kPasswordNonceBytes);
    sodium_memzero(master, sizeof master);
    return true;
}

}  // namespace

void KeepSecretsOutOfCoreDumps() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

PasswordKey::~PasswordKey() {
    sodium_memzero(cipher, sizeof cipher);
    sodium_memzero(mac, sizeof mac);
}

// Offsets 0, 4, 8, 12, 28 and 52 with 16-, 24- and 32-byte arrays end at byte 84,
// kPasswordRecordSize; ParsePasswordRecord reads the same offsets.
void WritePasswordRecord(const PasswordRecord& record, uint8_t* out) {
    le::WriteU32(out, record.scheme);
    le::WriteU32(out + 4, record.passes);
    le::WriteU32(out + 8, record.memoryKiB);
    std::memcpy(out + 12, record.salt, kPasswordSaltBytes);
    std::memcpy(out + 28, record.nonce, kPasswordNonceBytes);
    std::memcpy(out + 52, record.verifier, kPasswordKeyBytes);
}

bool ParsePasswordRecord(const uint8_t* data, uint32_t length, PasswordRecord& out) {
    if (length != kPasswordRecordSize) return false;
    out.scheme = le::ReadU32(data);
    out.passes = le::ReadU32(data + 4);
    out.memoryKiB = le::ReadU32(data + 8);
    std::memcpy(out.salt, data + 12, kPasswordSaltBytes);
    std::memcpy(out.nonce, data + 28, kPasswordNonceBytes);
    std::memcpy(out.verifier, data + 52, kPasswordKeyBytes);
    // Bounds the cost before any derivation runs, so a file cannot make OpenPasswordKey spend more
    // than 10 passes or 256 MiB.
    return out.scheme == kPasswordScheme && out.passes >= crypto_pwhash_argon2id_OPSLIMIT_MIN &&
           out.passes <= kMaxPasses && out.memoryKiB >= kMinMemoryKiB && out.memoryKiB <= kMaxMemoryKiB;
}

bool MakePasswordKey(const WCHAR* password, PasswordRecord& record, PasswordKey& key) {
    EnsureSodium();
    record.scheme = kPasswordScheme;
    record.passes = DefaultPasses();
    record.memoryKiB = DefaultMemoryKiB();
    randombytes_buf(record.salt, sizeof record.salt);
    randombytes_buf(record.nonce, sizeof record.nonce);
    // The verifier goes straight into the record, to be written with it and compared by
    // OpenPasswordKey when the file is read.
    return DeriveKeys(password, record, key, record.verifier);
}

PasswordCheck OpenPasswordKey(const WCHAR* password, const PasswordRecord& record, PasswordKey& key) {
    uint8_t verifier[kPasswordKeyBytes];
    if (!DeriveKeys(password, record, key, verifier)) return PasswordCheck::OutOfMemory;
    bool same = sodium_memcmp(verifier, record.verifier, kPasswordKeyBytes) == 0;
    sodium_memzero(verifier, sizeof verifier);
    return same ? PasswordCheck::Opened : PasswordCheck::Wrong;
}

void SetPasswordKeyCost(uint32_t passes, uint32_t memoryKiB) {
    g_passes = passes;
    g_memoryKiB = memoryKiB;
}

// Keystream is made this many bytes at a time and kept, so that the many
// small reads and writes of one record after another cost an XOR each.
constexpr uint32_t kKeystreamBytes = 4096;

struct StreamCipher::State {
    PasswordKey key;
    crypto_onetimeauth_poly1305_state mac;
    // Real starts are multiples of 4096, so 1 can never be one and marks an empty cache.
    uint64_t streamStart = 1;  // stream position of keystream[0]; 1 = none made yet
    uint8_t keystream[kKeystreamBytes];
};

// Copies the key fields one by one because PasswordKey cannot be copied; the associated bytes must
// come here, since they lead the MAC.
StreamCipher::StreamCipher(const PasswordKey& key, const uint8_t* associated, uint32_t associatedLength)
    : state_(new State) {
    EnsureSodium();
    std::memcpy(state_->key.cipher, key.cipher, kPasswordKeyBytes);
    std::memcpy(state_->key.mac, key.mac, kPasswordKeyBytes);
    std::memcpy(state_->key.nonce, key.nonce, kPasswordNonceBytes);
    crypto_onetimeauth_poly1305_init(&state_->mac, state_->key.mac);
    Authenticate(associated, associatedLength);
}

// The copied keys are wiped by PasswordKey's destructor when State is deleted.
StreamCipher::~StreamCipher() {
    sodium_memzero(&state_->mac, sizeof state_->mac);
    sodium_memzero(state_->keystream, sizeof state_->keystream);
    delete state_;
}

void StreamCipher::Xor(uint64_t position, uint8_t* data, uint32_t count) {
    // Keystream block b (64 bytes) covers stream bytes 64b to 64b + 63; the
    // kept stretch starts on a block.
    State& s = *state_;
    while (count) {
        // Refills when nothing is kept yet or the position falls outside the kept 4096 bytes.
        if (s.streamStart == 1 || position < s.streamStart || position >= s.streamStart + kKeystreamBytes) {
            // Aligns down to the stretch: position 5000 gives streamStart 4096 and block counter
            // 64, so the kept byte for p is always byte p of the whole keystream.
            s.streamStart = position - position % kKeystreamBytes;
            std::memset(s.keystream, 0, kKeystreamBytes);
            crypto_stream_xchacha20_xor_ic(s.keystream, s.keystream, kKeystreamBytes, s.key.nonce, s.streamStart / 64,
                                           s.key.cipher);
        }
        uint32_t offset = uint32_t(position - s.streamStart);
        // Stops at the stretch's end and loops to refill: position 8000 with count 500 gives
        // offset 3904 and n 192, then 308 bytes from the stretch at 8192.
        uint32_t n = std::min(count, kKeystreamBytes - offset);
        uint32_t i = 0;
        // Works eight bytes at a time through memcpy, which needs no alignment; the tail goes byte
        // by byte.
        for (; i + 8 <= n; i += 8) {
            uint64_t a, b;
            std::memcpy(&a, data + i, 8);
            std::memcpy(&b, s.keystream + offset + i, 8);
            a ^= b;
            std::memcpy(data + i, &a, 8);
        }
        for (; i < n; ++i) data[i] ^= s.keystream[offset + i];
        data += n;
        count -= n;
        position += n;
    }
}

void StreamCipher::Authenticate(const uint8_t* data, uint32_t count) {
    // Empty pieces are skipped, and after FinishMac nothing more reaches the MAC.
    if (!macFinished_ && count) crypto_onetimeauth_poly1305_update(&state_->mac, data, count);
}

// The MAC always covers cipher text, hence the XOR comes before it here and after it in Decipher.
void StreamCipher::Encipher(uint64_t position, uint8_t* data, uint32_t count) {
    Xor(position, data, count);
    Authenticate(data, count);
}

void StreamCipher::Decipher(uint64_t position, uint8_t* data, uint32_t count) {
    Authenticate(data, count);
    Xor(position, data, count);
}

void StreamCipher::FinishMac(uint8_t* tag) {
    // A second call writes a zero tag rather than finalising the Poly1305 state again.
    if (macFinished_) {
        std::memset(tag, 0, kPasswordMacBytes);
        return;
    }
    crypto_onetimeauth_poly1305_final(&state_->mac, tag);
    macFinished_ = true;
}
