// SHA-256 where libcrypto's static library is linked in (KREL_STATIC on
// POSIX): krelx's, and the tests'. Its own file, and krel takes
// sha256_none.cpp instead, so that krel carries nothing of libcrypto, whose
// start-up work (its processor probe) every process would pay.
#include <openssl/evp.h>

#include "platform/platform.h"

const char* sha256_unavailable() { return nullptr; }

bool sha256_digest(const void* bytes, size_t n, uint8_t (&digest)[kSha256Bytes]) {
    unsigned length = 0;
    return EVP_Digest(bytes, n, digest, &length, EVP_sha256(), nullptr) == 1 && length == kSha256Bytes;
}
