// Registry backups: any program can write the flash disk, so the bytes are
// a backup file as a restore reads it. A backup the reader accepts must
// encode back to the same bytes and apply to the registry whole, reading
// back as it was decoded.
//
// The digest keeps almost every mutation from reaching the record checks, so
// an input whose first byte is odd is sealed here first: the rest of it is a
// backup without its digest, which is appended. (A backup itself starts with
// "H", an even byte, and is read as it stands.)
#include <sodium.h>

#include <vector>

#include "fuzz/fuzz.h"
#include "platform/base/error.h"
#include "platform/kernel/registry_backup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    std::vector<BYTE> backup(data, data + size);
    if (size > 0 && (data[0] & 1)) {
        backup.erase(backup.begin());
        BYTE digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, backup.data(), backup.size(), nullptr, 0);
        backup.insert(backup.end(), digest, digest + sizeof digest);
    }
    std::vector<registry::ImageKey> keys;
    if (registry::DecodeBackup(backup, &keys) != ERROR_SUCCESS) {
        if (!keys.empty()) fuzz::Broken("a refused backup left keys behind");
        return 0;
    }
    std::vector<BYTE> again;
    if (registry::EncodeBackup(keys, &again) != ERROR_SUCCESS || again != backup)
        fuzz::Broken("an accepted backup does not encode back to its bytes");
    if (registry::ReplaceWithImage(keys) != ERROR_SUCCESS) fuzz::Broken("an accepted backup does not apply");
    std::vector<registry::ImageKey> applied;
    if (registry::ReadImage(&applied) != ERROR_SUCCESS || applied != keys)
        fuzz::Broken("an applied backup reads back differently");
    return 0;
}
