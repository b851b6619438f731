#!/usr/bin/env bash
# deb_installs_and_runs.sh BUILD SOURCE VERSION PLAYTEST
# Packages BUILD (cpack, a quick compression: the package of the build being tested), checks what
# the package holds and depends on, unpacks it into a scratch root and runs the game from there.
# The source and build trees are hidden behind empty folders (a private mount namespace) while it
# runs, so nothing can come from them; where no namespace can be made, the run is traced instead
# and any file it opens in either tree fails the test.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
version=$3
playtest=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack could not build the package"; }
debs=("$scratch"/out/backlot_"$version"_*.deb)
[[ -f ${debs[0]} ]] || { ls "$scratch/out"; fail "no backlot_${version}_*.deb"; }
deb=${debs[0]}

# Its dependencies: the runtime packages, the font, never a -dev package.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in fonts-dejavu-core libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libsqlite3-0 libgl1; do
  grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "the package does not depend on $need"
done
grep -Eq -- '-dev( |,|$)' <<<"$depends" && fail "the package depends on a -dev package"
grep -q libbullet <<<"$depends" || fail "the package does not depend on Bullet's runtime library"

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/backlot usr/bin/backlot-window usr/share/applications/backlot.desktop \
         usr/share/icons/hicolor/256x256/apps/backlot.png; do
  [[ -e $root/$f ]] || fail "the package has no /$f"
done
grep -qx 'Exec=backlot' "$root/usr/share/applications/backlot.desktop" || fail "the desktop entry does not start backlot"
grep -qx 'Icon=backlot' "$root/usr/share/applications/backlot.desktop" || fail "the desktop entry names no icon"
[[ $(head -c 8 "$root/usr/share/icons/hicolor/256x256/apps/backlot.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
  fail "the icon is not a PNG"

# The run: from the scratch folder, with a home, data and cache of its own there.
work=$scratch/work
mkdir -p "$work/home" "$work/data"
cp "$playtest" "$work/check.play"
cat >"$work/run.sh" <<RUN
set -euo pipefail
cd "$work"
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
unset XDG_CONFIG_HOME
out=\$("$root/usr/bin/backlot" --version)
echo "\$out"
[[ \$out == *"$version"* ]] || { echo "FAIL: --version does not say $version" >&2; exit 1; }
extra=()
while IFS= read -r line; do
  [[ \$line == '#!'* ]] && read -r -a more <<<"\${line#\#!}" && extra+=("\${more[@]}")
done <check.play
"$root/usr/bin/backlot" --headless --data-dir "$work/data" "\${extra[@]}" --script check.play
RUN

if unshare -m --propagation private true 2>/dev/null; then
  echo "Running with $source and $build hidden"
  unshare -m --propagation private bash -c "mount -t tmpfs none '$build' && mount -t tmpfs none '$source' && bash '$work/run.sh'"
elif command -v strace >/dev/null; then
  echo "No private mount namespace here: tracing the run for files of $source or $build"
  strace -f -qq -e trace=%file -o "$scratch/trace" bash "$work/run.sh"
  if grep -F -e "\"$build/" -e "\"$source/" "$scratch/trace" | grep -v -e "$work" -e "$root" | head -5 | grep .; then
    fail "the installed game opened files in the source or build tree"
  fi
else
  echo "SKIP: neither a private mount namespace (unshare) nor strace to keep the trees out of the run"
  exit 77
fi
echo "The package installs into a scratch root and runs from there"
