// krel's SHA-256 in the static builds (KREL_STATIC on POSIX): none, as krel
// never digests (only krelx -sysinfo does); see sha256_linked.cpp.
#include "platform/platform.h"

const char* sha256_unavailable() { return "this program has no SHA-256"; }

bool sha256_digest(const void*, size_t, uint8_t (&)[kSha256Bytes]) { return false; }
