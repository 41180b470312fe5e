#include "engine/model/password.h"

uint32_t PasswordChecksum(const WCHAR* password) {
    // Each character weighted by its position, folded so that every character
    // reaches all 32 bits; the same text always gives the same value.
    uint32_t sum = 0;
    if (!password) return 0;
    for (uint32_t i = 0; password[i]; ++i) {
        uint32_t c = password[i];
        sum += c * (i + 1) * 2654435761u;
        sum = (sum << 5) | (sum >> 27);
    }
    // 0 means "no password": a password must never map to it.
    return sum == 0 && password[0] ? 1 : sum;
}
