#!/usr/bin/env bash
# The program as it is installed: `install_tests.sh CASE BUILD_DIR SOURCE_DIR`, one case per
# ctest test. Each case installs the build into a scratch folder of its own (or packages it there)
# and works on that copy only.
set -euo pipefail

case_name=$1
build=$2
source=$3
scratch=$(mktemp -d)
server=""
unmount=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  local mount_point
  for mount_point in $unmount; do umount "$mount_point"; done
  rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT
# Nothing of the caller's cache is read or written.
export HOME=$scratch/home XDG_CACHE_HOME=$scratch/home/.cache
mkdir -p "$HOME"

artist="Milena Řezníčková"
title="Pod lípou"
first_line="[ar:Milena Řezníčková]"       # of the .lrc that get prints
first_timed_line="[00:12.40]Pod lípou jsme stáli spolu,"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

install_into() {
  cmake --install "$build" --prefix "$1" >"$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install"; }
}

# `TOOL serve ARGS...`, which listen on 127.0.0.1 port 0 (any free port): asked /api/get for the
# track, then stopped with SIGTERM, which must end it with 0.
serve_and_ask() {
  local tool=$1
  shift
  "$tool" serve "$@" 2>"$scratch/serve.log" &
  server=$!
  local port=""
  for _ in $(seq 300); do
    port=$(sed -n 's|.*serving the API on http://127.0.0.1:\([0-9]*\)/api/.*|\1|p' "$scratch/serve.log")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || { cat "$scratch/serve.log"; fail "serve ended before listening"; }
    sleep 0.1
  done
  [ -n "$port" ] || fail "serve did not say where it listens: $(cat "$scratch/serve.log")"
  python3 - "$port" "$artist" "$title" "$first_timed_line" <<'EOF'
import json, sys, urllib.parse, urllib.request
port, artist, title, first_timed_line = sys.argv[1:]
query = urllib.parse.urlencode({"artist_name": artist, "track_name": title})
with urllib.request.urlopen(f"http://127.0.0.1:{port}/api/get?{query}", timeout=30) as answer:
    record = json.load(answer)
assert record["artistName"] == artist and record["trackName"] == title, record
assert record["syncedLyrics"].startswith(first_timed_line), record["syncedLyrics"]
assert record["plainLyrics"].startswith("Pod lípou jsme stáli spolu,"), record["plainLyrics"]
EOF
  kill -TERM "$server"
  local status=0
  wait "$server" || status=$?
  server=""
  [ "$status" -eq 0 ] || { cat "$scratch/serve.log"; fail "serve ended with $status after SIGTERM"; }
}

# get, library and serve of an installed tree that was moved after it was installed: it finds its
# module and its site from where it now is, and nothing of the build.
moved_tree() {
  install_into "$scratch/installed"
  mv "$scratch/installed" "$scratch/moved"
  local tool=$scratch/moved/bin/melodara

  "$tool" get "$artist" "$title" >"$scratch/moved.txt"
  "$build/tools/melodara" get "$artist" "$title" >"$scratch/built.txt"
  cmp "$scratch/moved.txt" "$scratch/built.txt" || fail "get from the moved tree differs from the build's"
  [ "$(head -1 "$scratch/moved.txt")" = "$first_line" ] || fail "get printed: $(head -1 "$scratch/moved.txt")"

  cp -r "$source/examples/library" "$scratch/music"
  "$tool" library "$scratch/music" --quiet >"$scratch/library.txt" || fail "library: $(cat "$scratch/library.txt")"
  [ -s "$scratch/music/Kvarteto Žabák/Na návsi/01 Žabí polka.lrc" ] || fail "library wrote no .lrc: $(cat "$scratch/library.txt")"
  [ -s "$scratch/music/Milena Řezníčková/Nevydané písně/05 Poslední tramvaj.txt" ] || fail "library wrote no .txt"

  serve_and_ask "$tool" --listen 127.0.0.1:0

  # Without its own module and site, the moved tree names what it misses where they belong,
  # and takes none of the build's.
  local status=0
  rm "$scratch/moved/lib/melodara/foo_lyricsource_melodara.so"
  "$tool" get "$artist" "$title" >/dev/null 2>"$scratch/error.txt" || status=$?
  [ "$status" -ne 0 ] || fail "get ran without the moved tree's module"
  grep -qF "$scratch/moved/bin/../lib/melodara/foo_lyricsource_melodara.so" "$scratch/error.txt" ||
    fail "the error does not name the missing module: $(cat "$scratch/error.txt")"
}

# The Debian package: its files, its dependencies and conffile, its unit, and the program in it.
debian_package() {
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
  local package
  package=$(ls "$scratch"/out/melodara_*_*.deb)
  # The Windows component beside it where the MinGW build made one, else a word why not.
  grep -q "No Windows component beside the package" "$scratch/cpack.log" ||
    [ -f "$scratch/out/foo_lyricsource_melodara.fb2k-component" ] || fail "no Windows component beside the package"
  echo "$package:"
  dpkg-deb -c "$package" | tee "$scratch/files.txt"
  local expected
  for expected in ./usr/bin/melodara ./usr/lib/melodara/foo_lyricsource_melodara.so ./usr/lib/melodara/shared.so ./usr/share/melodara/site/index.tsv \
    ./usr/share/melodara/site/pages/ ./usr/share/man/man1/melodara.1.gz ./usr/share/bash-completion/completions/melodara \
    ./usr/lib/systemd/system/melodara.service ./etc/default/melodara ./usr/share/doc/melodara/README.md; do
    grep -qE " $expected( |$)" "$scratch/files.txt" || fail "the package lacks $expected"
  done
  grep -q "_CPack_Packages\|/work/\|$scratch" "$scratch/files.txt" && fail "the package holds a build path"

  dpkg-deb -f "$package" Package Version Architecture Depends
  local depends
  depends=$(dpkg-deb -f "$package" Depends)
  for expected in libc6 libstdc++6 libcurl4 libsqlite3-0 libtag1v5 libunistring2; do
    [[ $depends == *"$expected "* || $depends == *"$expected," ]] || fail "Depends lacks $expected: $depends"
  done
  dpkg-deb -e "$package" "$scratch/control"
  [ "$(cat "$scratch/control/conffiles")" = /etc/default/melodara ] || fail "conffiles: $(cat "$scratch/control/conffiles")"
  for script in postinst prerm postrm; do sh -n "$scratch/control/$script"; done

  dpkg-deb -x "$package" "$scratch/root"
  grep -qx 'ExecStart=/usr/bin/melodara serve .*' "$scratch/root/usr/lib/systemd/system/melodara.service" ||
    fail "the unit does not start /usr/bin/melodara"
  grep -qx 'EnvironmentFile=-/etc/default/melodara' "$scratch/root/usr/lib/systemd/system/melodara.service" ||
    fail "the unit does not read /etc/default/melodara"
  # The program as packaged, unpacked elsewhere than /usr.
  [ "$("$scratch/root/usr/bin/melodara" get "$artist" "$title" | head -1)" = "$first_line" ] ||
    fail "the packaged melodara does not find its lyric"
}

# The unit as installed: clean for systemd-analyze, its exposure no worse than the README says,
# and its command line one that the server runs with.
service_unit() {
  local prefix=$scratch/prefix
  install_into "$prefix"
  local unit=$prefix/lib/systemd/system/melodara.service
  grep -qx "ExecStart=$prefix/bin/melodara serve .*" "$unit" || fail "ExecStart does not name the installed tool"
  grep -qx "EnvironmentFile=-$prefix/etc/default/melodara" "$unit" || fail "EnvironmentFile is not below the prefix"
  [ -f "$prefix/etc/default/melodara" ] || fail "no environment file"

  MANPATH=$prefix/share/man systemd-analyze verify "$unit" >"$scratch/verify.txt" 2>&1 || { cat "$scratch/verify.txt"; fail "systemd-analyze verify"; }
  [ ! -s "$scratch/verify.txt" ] || { cat "$scratch/verify.txt"; fail "systemd-analyze verify is not clean"; }
  systemd-analyze security --offline=yes --threshold=11 "$unit" >"$scratch/security.txt" 2>&1 ||
    { cat "$scratch/security.txt"; fail "the unit's exposure is above 1.1"; }
  grep "Overall exposure" "$scratch/security.txt"

  # ExecStart as systemd runs it: the environment file's listening address (port 0 here), %C
  # the cache root, the unbraced $MELODARA_OPTIONS split at blanks.
  local command_line
  command_line=$(sed -n 's/^ExecStart=//p' "$unit")
  # shellcheck disable=SC1090
  source "$prefix/etc/default/melodara"
  mkdir -p "$scratch/cache/melodara"
  command_line=${command_line//'%C'/$scratch/cache}
  command_line=${command_line//'${MELODARA_LISTEN}'/127.0.0.1:0}
  command_line=${command_line//'$MELODARA_OPTIONS'/$MELODARA_OPTIONS}
  local words
  read -ra words <<<"$command_line"
  [ "${words[0]}" = "$prefix/bin/melodara" ] && [ "${words[1]}" = serve ] || fail "ExecStart: $command_line"
  serve_and_ask "${words[0]}" "${words[@]:2}"
}

# The unit for real: the package installed with dpkg in a container that boots systemd (an overlay
# of this machine's root, its changes in memory, no network but its own loopback), and the
# service started, asked, restarted and stopped there (container_check.sh). Skipped (77) where
# containers cannot be made: not root, or no systemd-nspawn.
service_in_container() {
  if [ "$(id -u)" -ne 0 ] || ! command -v systemd-nspawn >/dev/null; then
    echo "skipped: systemd-nspawn needs root and the systemd-container package"
    exit 77
  fi
  mkdir -p "$scratch/check" "$scratch/layer" "$scratch/root"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
  cp "$scratch"/out/melodara_*.deb "$scratch/check/melodara.deb"
  cp "$source/tests/install/container_check.sh" "$source/bench/site_mirror.py" "$scratch/check/"

  mount -t tmpfs tmpfs "$scratch/layer"
  unmount="$scratch/layer"
  mkdir "$scratch/layer/upper" "$scratch/layer/work"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/layer/upper,workdir=$scratch/layer/work" "$scratch/root"
  unmount="$scratch/root $unmount"
  printf '%s\n' "[Unit]" "Description=The package's service, driven as an administrator would" "After=basic.target" \
    "[Service]" "Type=oneshot" "ExecStart=/mnt/check/container_check.sh" \
    >"$scratch/root/etc/systemd/system/melodara-check.service"
  printf '%s\n' "[Unit]" "Description=Boot for the check of melodara.service" \
    "Requires=basic.target melodara-check.service" "After=basic.target" "AllowIsolate=yes" \
    >"$scratch/root/etc/systemd/system/melodara-check.target"
  timeout 600 systemd-nspawn --quiet --directory="$scratch/root" --register=no --keep-unit --private-network \
    --bind="$scratch/check:/mnt/check" --boot systemd.unit=melodara-check.target >"$scratch/boot.log" 2>&1 ||
    { tail -30 "$scratch/boot.log"; fail "the container did not boot and power off"; }
  cat "$scratch/check/results" || { cat "$scratch/check/log"; fail "no results from the container"; }
  grep -q '^FAIL' "$scratch/check/results" && { cat "$scratch/check/log"; fail "in the container"; }
  grep -qx done "$scratch/check/results" || { cat "$scratch/check/log"; fail "the check in the container did not finish"; }
}

# The options that `melodara [COMMAND] --help` lists, one a line.
help_options() {
  "$@" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]//' | sort -u
}

# The man page and the completion, installed: the page renders without a warning and is found
# below the prefix; both know every option that the program's help lists, and the completion
# offers each command's options and the commands themselves.
man_page_and_completion() {
  local prefix=$scratch/prefix
  install_into "$prefix"
  local tool=$prefix/bin/melodara page=$prefix/share/man/man1/melodara.1.gz
  local completion=$prefix/share/bash-completion/completions/melodara
  [ "$(MANPATH=$prefix/share/man man -w melodara)" = "$page" ] || fail "man does not find $page"
  MANWIDTH=100 man --warnings -l "$page" >"$scratch/page.txt" 2>"$scratch/warnings.txt"
  [ ! -s "$scratch/warnings.txt" ] || { cat "$scratch/warnings.txt"; fail "the man page has warnings"; }

  # shellcheck disable=SC1090
  source "$completion"
  offered() {
    COMP_WORDS=(melodara "$@")
    COMP_CWORD=$(($# ))
    _melodara
    printf '%s\n' "${COMPREPLY[@]}" | sort -u
  }
  [ "$(offered "" | tr '\n' ' ')" = "cache get library load search serve " ] || fail "commands offered: $(offered "")"
  [ "$(offered cache "" | tr '\n' ' ')" = "clear stats " ] || fail "cache actions offered: $(offered cache "")"
  # Each command takes its own options (its --help) and the program's (which its --help does not
  # list); --version stands alone.
  local command option
  help_options "$tool" >"$scratch/program.txt"
  for command in "" search get load library serve cache; do
    help_options "$tool" $command >"$scratch/own.txt"
    offered $command - >"$scratch/offered.txt"
    sort -u "$scratch/own.txt" "$scratch/program.txt" | grep -vx -- "${command:+--version}" >"$scratch/takes.txt" || true
    comm -23 "$scratch/own.txt" "$scratch/offered.txt" | grep -q . &&
      fail "completion after 'melodara $command' lacks: $(comm -23 "$scratch/own.txt" "$scratch/offered.txt" | tr '\n' ' ')"
    comm -13 "$scratch/takes.txt" "$scratch/offered.txt" | grep -q . &&
      fail "completion after 'melodara $command' offers what it does not take: $(comm -13 "$scratch/takes.txt" "$scratch/offered.txt" | tr '\n' ' ')"
    while read -r option; do
      grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$scratch/page.txt" || fail "the man page lacks $option"
    done <"$scratch/own.txt"
  done
}

"$case_name"
