#!/usr/bin/env bash
# Installs the Debian package as a new user would, on a fresh Debian 12: a minimal root made by
# debootstrap from Debian's mirror, `apt install ./chromaline_*.deb` in it (the dependencies come
# from the mirror), then the installed tool converts and prepares a picture and the installed
# window starts on a virtual display (this machine's Xvfb, whose socket the root shares) and shows
# a picture named on its command line. Nothing is installed on this machine but debootstrap and
# Xvfb; the root is removed at the end.
# Takes 10 to 16 minutes on a 2-core machine (debootstrap, then the 254 packages apt adds), so the
# test command does not run it; run it as root after a build:
#   bash scripts/check_package_install.sh build [MIRROR]
# CHROMALINE_DEBOOTSTRAP_CACHE=DIR keeps the downloaded packages of the root for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
mirror=${2:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "debootstrap and chroot need root" >&2; exit 1; }
bash scripts/install-packages.sh debootstrap xvfb xdotool

root=$(mktemp -d /var/tmp/chromaline-root.XXXXXX)
xvfb=""
window=""
cleanup() {
  for pid in $window $xvfb; do kill "$pid" 2>/dev/null || true; done
  for mount in tmp/.X11-unix var/cache/apt/archives dev/pts dev proc; do
    mountpoint -q "$root/$mount" && umount -l "$root/$mount"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
start=$(date +%s)
step() { echo "== $(($(date +%s) - start)) s: $*"; }

step "package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/chromaline_*.deb)
version=$(dpkg-deb -f "$deb" Version)

step "a fresh Debian 12 root from $mirror"
cache=()
if [ -n "${CHROMALINE_DEBOOTSTRAP_CACHE:-}" ]; then
  mkdir -p "$CHROMALINE_DEBOOTSTRAP_CACHE"
  cache=(--cache-dir="$(realpath "$CHROMALINE_DEBOOTSTRAP_CACHE")")
fi
debootstrap --variant=minbase "${cache[@]}" bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
# As an installed machine has them: the point releases and the security updates.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
mount -t proc proc "$root/proc"
if [ ${#cache[@]} -gt 0 ]; then
  # The packages apt downloads are kept too.
  mkdir -p "$CHROMALINE_DEBOOTSTRAP_CACHE/apt/partial"
  mount --bind "$CHROMALINE_DEBOOTSTRAP_CACHE/apt" "$root/var/cache/apt/archives"
fi
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || true  # where an X server makes its socket
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

step "apt install ./$(basename "$deb")"
cp "$deb" examples/sunset.png "$root/tmp/"
in_root apt-get update -qq
# Without a flush after every file (the root is thrown away): the same packages, installed faster.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Dpkg::Options::=--force-unsafe-io \
  "./tmp/$(basename "$deb")" \
  >"$root/tmp/apt.log" 2>&1 || { tail -30 "$root/tmp/apt.log"; exit 1; }
grep -E '^(The following NEW packages|[0-9]+ upgraded)' "$root/tmp/apt.log" | tail -1

step "the installed tool"
[ "$(in_root chromaline-cli --version)" = "chromaline-cli $version" ] ||
  { echo "the installed tool is not version $version"; exit 1; }
in_root mkdir /tmp/out
in_root chromaline-cli -o /tmp/out /tmp/sunset.png
in_root chromaline-cli --prepare -o /tmp/out --name prepared --preview /tmp/sunset.png
for file in output.mic output.rcl output.mch output_diff.bmp prepared.mic prepared.png; do
  [ -s "$root/tmp/out/$file" ] || { echo "the installed tool did not write $file"; exit 1; }
done
for page in chromaline-cli chromaline; do
  ls "$root/usr/share/man/man1/$page.1"* >/dev/null 2>&1 || { echo "no manual page $page"; exit 1; }
done

step "the installed window on a virtual display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$root/tmp/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$root/tmp/display" ] && break; sleep 0.1; done
display=:$(cat "$root/tmp/display")
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$display" \
  XDG_RUNTIME_DIR=/tmp chromaline /tmp/sunset.png >"$root/tmp/window.log" 2>&1 &
window=$!
shown=""
for _ in $(seq 100); do
  kill -0 "$window" 2>/dev/null || break
  if DISPLAY=$display xdotool search --onlyvisible --name 'ChromaLine' >/dev/null 2>&1; then
    shown=$(DISPLAY=$display xdotool search --onlyvisible --name 'ChromaLine' getwindowname |
      head -1)
    break
  fi
  sleep 0.2
done
if [ -z "$shown" ]; then
  echo "the installed window did not show:"
  cat "$root/tmp/window.log"
  exit 1
fi
sleep 2
kill -0 "$window" 2>/dev/null || { echo "the window ended:"; cat "$root/tmp/window.log"; exit 1; }
echo "window shown: $shown"
step "package $(basename "$deb") installed by apt in a fresh Debian 12 root and checked"
