#!/bin/bash
# Builds the Debian package and tries it the way a family would get it: installed with
# apt into a clean Debian 12 root (debootstrap minbase, from the Debian mirror this
# machine's apt uses), then played there as an ordinary user from a folder outside the
# source tree: `molarix --version`, a whole visit with `molarix --headless --autoplay`,
# and a plain headless run that keeps its progress in the XDG data folder.
#
#   scripts/test-package.sh [--quick] [BUILD_DIR]     (default: build; it is built first)
#
# --quick (what CI runs, a few seconds): no clean root; the package is unpacked into a
# temporary folder and the same checks run there, as the current user.
#
# Needs root (debootstrap, chroot, mounting /proc) and the mirror. The clean root is
# made once and kept in /var/cache/molarix-package-test; each run installs into a
# fresh copy of it. Takes a few minutes the first time, about a minute after that.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
quick=false
if [ "${1:-}" = "--quick" ]; then
    quick=true
    shift
fi
build=$(realpath "${1:-$repo/build}")
cache=/var/cache/molarix-package-test
suite=bookworm


# The mirror that serves this machine's bookworm packages.
mirror() {
    local files=() f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    # deb822 stanzas: Types deb, Suites with the suite itself.
    awk -v suite="$suite" '
        BEGIN { RS = ""; FS = "\n" }
        {
            types = ""; uris = ""; suites = ""
            for (i = 1; i <= NF; i++) {
                if ($i ~ /^Types:/) types = $i
                if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris); sub(/[ \t].*/, "", uris) }
                if ($i ~ /^Suites:/) suites = " " $i " "
            }
            if (types ~ /[ \t]deb([ \t]|$)/ && suites ~ "[ \t]" suite "[ \t]" && uris != "") { print uris; exit }
        }' "${files[@]}" 2>/dev/null | head -1
    # One-line sources.
    awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }' "${files[@]}" 2>/dev/null | head -1
}
fail() {
    echo "test-package: FAILED: $*" >&2
    exit 1
}

# The checks, given a way to run a shell command as the player in their home folder
# and the root the package went into.
check_installed() {
    local run=$1 root=$2 home=$3 version
    echo "== molarix --version"
    version=$($run "molarix --version") || fail "molarix --version"
    echo "   $version"
    [ "$version" = "molarix $(basename "$deb" | cut -d_ -f2)" ] ||
        fail "the version does not match the package"
    local f
    for f in /usr/share/molarix/logo.png /usr/share/applications/org.molarix.Molarix.desktop \
        /usr/share/metainfo/org.molarix.Molarix.metainfo.xml /usr/share/man/man6/molarix.6.gz \
        /usr/share/icons/hicolor/scalable/apps/org.molarix.Molarix.svg \
        /usr/share/icons/hicolor/48x48/apps/org.molarix.Molarix.png; do
        [ -f "$root$f" ] || fail "$f is not installed"
    done

    echo "== molarix --headless --autoplay --visits 1"
    $run "molarix --headless --autoplay --visits 1" >"$work/autoplay.out" 2>"$work/autoplay.err" ||
        { tail -20 "$work/autoplay.err" >&2; fail "the autoplay run ended with an error"; }
    grep -E "FinalBrace" "$work/autoplay.out" | sed 's/^/   /'
    grep -q "FinalBrace" "$work/autoplay.out" || fail "the autoplay did not finish a visit"
    if grep -i "missing\|not found" "$work/autoplay.err"; then
        fail "content was missing"
    fi

    echo "== molarix --headless keeps its progress in the XDG data folder"
    $run "molarix --headless --seconds 3" >/dev/null 2>"$work/headless.err" || fail "the headless run"
    [ -f "$home/.local/share/molarix/settings.sqlite" ] || fail "no progress in ~/.local/share/molarix"
}

echo "== building the package in $build"
cmake --build "$build" >/dev/null
rm -f "$build"/molarix_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { tail -20 "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/molarix_*.deb)
echo "   $(basename "$deb")"

if $quick; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    dpkg-deb -x "$deb" "$work/unpacked"
    mkdir -p "$work/home"
    unpacked() {
        env -i HOME="$work/home" PATH="$work/unpacked/usr/games:/usr/bin:/bin" LANG=C.UTF-8 \
            sh -c "cd '$work/home' && $1"
    }
    check_installed unpacked "$work/unpacked" "$work/home"
    echo "test-package: the unpacked package plays"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "test-package: needs root (debootstrap, chroot); --quick does not" >&2
    exit 2
fi
command -v debootstrap >/dev/null || apt-get install -y -q debootstrap >/dev/null
mirror_url=$(mirror | head -1)
if [ -z "$mirror_url" ]; then
    echo "test-package: no $suite mirror in /etc/apt/sources.list*" >&2
    exit 2
fi

if [ ! -x "$cache/root/usr/bin/apt-get" ]; then
    echo "== a clean Debian 12 root from $mirror_url (once)"
    rm -rf "$cache/root"
    mkdir -p "$cache"
    debootstrap --variant=minbase "$suite" "$cache/root" "$mirror_url" >"$cache/debootstrap.log" 2>&1 ||
        { tail -20 "$cache/debootstrap.log" >&2; exit 1; }
fi

work=$(mktemp -d /var/tmp/molarix-package-test.XXXXXX)
root="$work/root"
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp -a "$cache/root" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"

echo "== apt install ./$(basename "$deb")"
chroot "$root" apt-get update -q >"$work/apt.log" 2>&1 || { tail "$work/apt.log" >&2; exit 1; }
chroot "$root" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
    { tail -30 "$work/apt.log" >&2; exit 1; }

chroot "$root" useradd -m kid
as_kid() {
    chroot --userspec=kid:kid "$root" env -i HOME=/home/kid PATH=/usr/bin:/bin:/usr/games LANG=C.UTF-8 \
        sh -c "cd /home/kid && $1"
}
check_installed as_kid "$root" "$root/home/kid"
echo "test-package: the package installs into a clean Debian 12 and plays"
