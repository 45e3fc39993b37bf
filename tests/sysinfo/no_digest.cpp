// A shared library named as libcrypto that has neither EVP_Digest nor
// EVP_sha256: what krelx -sysinfo finds when the system's is broken
// (check_libcrypto.py puts it first on the library path).
extern "C" int krel_no_digest() { return 0; }
