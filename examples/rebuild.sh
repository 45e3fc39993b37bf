#!/usr/bin/env bash
# Recompiles the sample class with javac. The class file is committed so that
# the quick start needs no JDK.
set -euo pipefail
cd "$(dirname "$0")"
javac --release 8 -g -d . Hello.java
