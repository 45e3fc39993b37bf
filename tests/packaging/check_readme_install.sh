#!/usr/bin/env bash
# The README's Install section, run as written, in its order, with the
# install going into a scratch prefix instead of /usr/local: every command of
# its code blocks but the ones that need the system's package manager (dpkg),
# `sudo` left out, the uninstall last (after the .deb's cpack, as a reader
# who followed the section top to bottom would run it). Checks that the
# install put the programs, the pages and the licence under the prefix, that
# the manifest the uninstall reads names only files under the prefix, and
# that the uninstall leaves no file there, nor the folder share/doc/krel/
# that the install made (a `rmdir` line of the section, run with the
# uninstall, /usr/local as the prefix).
#
# Usage (from anywhere): tests/packaging/check_readme_install.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

# The indented code lines between "## Install" and the next section.
mapfile -t commands < <(sed -n '/^## Install$/,/^## /p' README.md | sed -n 's/^    \(.*\)$/\1/p')
[ ${#commands[@]} -gt 0 ] || { echo "FAIL: no commands in README.md's Install section"; exit 1; }
uninstall=""
remove_folders=()
ran_install=0
for line in "${commands[@]}"; do
  command=${line#sudo }
  case $command in
    dpkg\ *) echo "skipped (package manager): $line"; continue ;;
    *install_manifest.txt*) uninstall=$command; continue ;;
    rmdir\ *) remove_folders+=("${command//\/usr\/local/$prefix}"); continue ;;
  esac
  case $command in
    *"--prefix /usr/local"*) command=${command/--prefix \/usr\/local/--prefix $prefix}; ran_install=1 ;;
    *cmake\ --install*) echo "FAIL: an install without --prefix /usr/local: $line"; exit 1 ;;
  esac
  echo "+ $command"
  bash -c "$command" > /dev/null
done
[ "$ran_install" = 1 ] || { echo "FAIL: the section installs nothing"; exit 1; }
[ -n "$uninstall" ] || { echo "FAIL: the section shows no uninstall"; exit 1; }
for f in bin/krel bin/krelx share/man/man1/krel.1 share/man/man1/krelx.1 share/doc/krel/copyright; do
  [ -e "$prefix/$f" ] || [ -L "$prefix/$f" ] || { echo "FAIL: the install put no $f under the prefix"; exit 1; }
done

# The uninstall reads a manifest; it must name exactly what went under the
# prefix, or it would remove other files (under sudo, the .deb's).
manifest=${uninstall##*< }
[ -f "$manifest" ] || { echo "FAIL: no manifest $manifest"; exit 1; }
outside=$(grep -v "^$prefix/" "$manifest" || true)
[ -z "$outside" ] || { echo "FAIL: $manifest names files outside the install's prefix:"; echo "$outside"; exit 1; }
echo "+ $uninstall"
bash -c "$uninstall"
for command in "${remove_folders[@]}"; do
  echo "+ $command"
  bash -c "$command"
done
left=$(cd "$prefix" && find . ! -type d)
[ -z "$left" ] || { echo "FAIL: the uninstall left:"; echo "$left"; exit 1; }
[ ! -e "$prefix/share/doc/krel" ] || { echo "FAIL: the uninstall left the folder share/doc/krel/"; exit 1; }
echo "README install and uninstall checked"
