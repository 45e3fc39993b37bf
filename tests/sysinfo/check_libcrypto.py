#!/usr/bin/env python3
"""When libcrypto is loaded, as the dynamic loader itself reports it
(LD_DEBUG=files): krel never loads it, krelx only with -sysinfo; and with a
libcrypto that lacks the SHA-256 calls first on the library path, krelx
-sysinfo lists nothing, says why on standard error and ends with status 3
(a fault of the system), while krelx without -sysinfo lists as before.

    check_libcrypto.py KREL KRELX NO_DIGEST_DIR CLASS

NO_DIGEST_DIR holds libcrypto.so.3 built from no_digest.cpp."""
import os
import subprocess
import sys

from check_sysinfo import check, report


def run(program, args, **env):
    return subprocess.run([program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env={**os.environ, **env})


def loads_libcrypto(program, args):
    got = run(program, args, LD_DEBUG="files")
    return any(b"file=libcrypto" in line for line in got.stderr.splitlines())


def main():
    krel, krelx, no_digest, one = sys.argv[1:5]
    for program, args, loads in ((krel, [one], False), (krelx, [one], False), (krelx, ["-a", one], False),
                                 (krelx, ["--json", one], False), (krelx, ["-sysinfo", one], True),
                                 (krelx, ["-sysinfo", "--json", one], True)):
        check(loads_libcrypto(program, args) == loads,
              f"{os.path.basename(program)} {args}: libcrypto {'not ' if loads else ''}loaded")

    plain = run(krelx, [one])
    broken = run(krelx, ["-sysinfo", one], LD_LIBRARY_PATH=no_digest)
    want = b"krelx: -sysinfo: cannot load OpenSSL's libcrypto: libcrypto.so.3 has no EVP_Digest or EVP_sha256\n"
    check(broken.returncode == 3 and broken.stdout == b"" and broken.stderr == want,
          f"-sysinfo without the calls: status {broken.returncode}, {broken.stdout[:80]!r}, {broken.stderr!r}")
    without = run(krelx, [one], LD_LIBRARY_PATH=no_digest)
    check(without.returncode == 0 and without.stdout == plain.stdout and without.stderr == b"",
          f"no -sysinfo, libcrypto without the calls: status {without.returncode}, {without.stderr!r}")

    return report("libcrypto loaded by krelx -sysinfo only")


if __name__ == "__main__":
    sys.exit(main())
