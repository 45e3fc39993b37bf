#!/usr/bin/env bash
# krelx over its kinds of sources, each row beside what it is compared with,
# in one run: java.base.jmod against `unzip -p` of it (wall, user+sys), the
# whole runtime image of a JDK (classes, wall, bytes of listing), and one
# class picked out of a jar against the whole jar.
#
#     bench/sources.sh KRELX [JMOD] [IMAGE] [JAR CLASS] [ROUNDS]
set -u
krelx=${1:?usage: bench/sources.sh KRELX [JMOD] [IMAGE] [JAR CLASS] [ROUNDS]}
jmod=${2:-/usr/lib/jvm/java-17-openjdk-amd64/jmods/java.base.jmod}
image=${3:-/usr/lib/jvm/temurin-25-jdk-amd64/lib/modules}
jar=${4:-/usr/share/java/guava.jar}
class=${5:-com.google.common.base.Strings}
rounds=${6:-3}

# "wall user+sys" of one command, its output thrown away.
timed() {
    local t
    t=$(mktemp)
    /usr/bin/time -o "$t" -f '%e %U %S' "$@" >/dev/null 2>/dev/null
    tail -1 "$t" | awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }'
    rm -f "$t"
}

printf '%-40s %8s %10s\n' row wall user+sys
for ((r = 1; r <= rounds; r++)); do
    read -r w c <<<"$(timed "$krelx" "$jmod")"; printf '%-40s %8s %10s\n' "krelx java.base.jmod" "$w" "$c"
    read -r w c <<<"$(timed unzip -p "$jmod")"; printf '%-40s %8s %10s\n' "unzip -p java.base.jmod" "$w" "$c"
    read -r w c <<<"$(timed "$krelx" "$jar" "$class")"; printf '%-40s %8s %10s\n' "krelx jar $class" "$w" "$c"
    read -r w c <<<"$(timed "$krelx" "$jar")"; printf '%-40s %8s %10s\n' "krelx jar (whole)" "$w" "$c"
done
if [ -f "$image" ]; then
    read -r w c <<<"$(timed "$krelx" "$image")"
    printf '%-40s %8s %10s\n' "krelx lib/modules (whole)" "$w" "$c"
    echo "classes: $("$krelx" "$image" | grep -c '^### '), bytes of listing: $("$krelx" "$image" | wc -c)"
fi
