#!/bin/sh
# Lists every class file under tests/ and examples/ with the POSIX krel and
# with krel.exe (under wine, or whatever runs it), plain and with -b (and
# for krelx with -d, its diff form), and
# also a jar of the system (when it has one) and a folder of classes, which
# krelx lists whole (krel refuses them alike on both systems); and
# requires the same status and the same bytes once the Windows output's
# CR LF line ends are taken back to LF (krelx's messages on standard error
# too; krel writes none); also that the Windows output has no LF without a
# CR before it.
#   tests/windows/compare_outputs.sh <posix krel> <runner...> <krel.exe>
# e.g. compare_outputs.sh build/krel /usr/lib/wine/wine64 build-win64/krel.exe
set -eu
[ $# -ge 2 ] || { echo "usage: $0 <posix krel> <runner...> <krel.exe>" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
posix=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=0
failed=0
sources=$(cd "$root" && find tests examples -name '*.class' | LC_ALL=C sort | sed "s|^|$root/|")
sources="$sources $root/tests/fixtures/classes"
diff_form=""
case ${posix##*/} in krelx*) diff_form=-d ;; esac
[ ! -f /usr/share/java/commons-cli.jar ] || sources="$sources /usr/share/java/commons-cli.jar"
for source in $sources; do
    class=${source#"$root/"}
    for option in "" -b $diff_form; do
        status=0
        "$posix" $option "$source" >"$work/posix" 2>"$work/posix.err" || status=$?
        wstatus=0
        "$@" $option "$source" >"$work/windows" 2>"$work/windows.err" || wstatus=$?
        what="$class${option:+ $option}"
        # krel prints something for every file; a run that printed nothing at
        # all is the runner failing to start the program (seen now and then
        # under wine), so that one run is made once more, and said.
        if [ -s "$work/posix" ] && [ ! -s "$work/windows" ]; then
            echo "note: $what: the Windows run printed nothing (status $wstatus), running it again"
            wstatus=0
            "$@" $option "$source" >"$work/windows" 2>"$work/windows.err" || wstatus=$?
        fi
        if [ "$status" != "$wstatus" ]; then
            echo "DIFFERENT STATUS: $what: $status on POSIX, $wstatus on Windows"
            failed=$((failed + 1))
        fi
        if perl -0777 -ne 'exit(/(?<!\r)\n/ ? 0 : 1)' "$work/windows"; then
            echo "BARE LF: $what"
            failed=$((failed + 1))
        fi
        perl -0777 -pe 's/\r\n/\n/g' "$work/windows" >"$work/windows.lf"
        if ! cmp -s "$work/posix" "$work/windows.lf"; then
            echo "DIFFERENT OUTPUT: $what (status $wstatus; $(wc -c <"$work/posix") bytes on POSIX," \
                "$(wc -c <"$work/windows") on Windows)"
            cmp "$work/posix" "$work/windows.lf" || true
            failed=$((failed + 1))
        fi
        # krel writes nothing on standard error; krelx its messages, the
        # same on both systems but for the line ends.
        if [ -n "$diff_form" ]; then
            perl -0777 -pe 's/\r\n/\n/g' "$work/windows.err" >"$work/windows.err.lf"
            if ! cmp -s "$work/posix.err" "$work/windows.err.lf"; then
                echo "DIFFERENT STANDARD ERROR: $what"
                failed=$((failed + 1))
            fi
        elif [ -s "$work/posix.err" ] || [ -s "$work/windows.err" ]; then
            echo "STANDARD ERROR NOT EMPTY: $what"
            failed=$((failed + 1))
        fi
        files=$((files + 1))
    done
done
echo "$files runs compared, $failed differences"
[ "$failed" -eq 0 ]
