#!/usr/bin/env bash
# Runs every test: the native suite, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
# short fixed time (from that same build), the Windows build's suite under
# Wine, and the release packages.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
jobs="${VZ_JOBS:-$(nproc)}"
fuzz_seconds="${VZ_FUZZ_SECONDS:-10}"
"$root/scripts/install-deps.sh"

started=$(date +%s)
step() { echo; echo "==== $* ($(( $(date +%s) - started )) s in) ===="; }

step "native build and tests"
# Optimised, asserts kept, no debug information: the quickest useful build.
cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Tests -DCMAKE_CXX_FLAGS_TESTS="-O2" \
  -DVZ_BUILD_BENCH=OFF >/dev/null
ninja -C "$build/native" -j "$jobs"
(cd "$build/native" && ctest -j "$jobs" --output-on-failure)

step "sanitizer build and tests, then the fuzz targets ${fuzz_seconds}s each"
# One clang build serves both: AddressSanitizer and UndefinedBehaviorSanitizer
# everywhere, and libFuzzer's coverage hooks in the code (the unit tests run
# with them too; the sanitizer runtime answers the hooks). Line tables only
# (-g1): the reports still name file and line.
CC=clang CXX=clang++ cmake -S "$root" -B "$build/sanitizers" -G Ninja -DCMAKE_BUILD_TYPE=Tests \
  -DCMAKE_CXX_FLAGS_TESTS="-O1 -g1" -DVZ_SANITIZE=ON -DVZ_FUZZ=ON -DVZ_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
targets=$(cd "$root/fuzz" && ls *.cpp 2>/dev/null | sed 's/\.cpp$//')
ninja -C "$build/sanitizers" -j "$jobs" unit_tests vuzuz-archive-creator $(for t in $targets; do echo "fuzz_$t"; done)
(cd "$build/sanitizers" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -j "$jobs" --output-on-failure)
# The targets run $jobs at a time, each with its own copy of its stored
# corpus; each one's last lines follow in turn.
fuzz_one() {
  local t="$1" work="$build/sanitizers/corpus-$1"
  rm -rf "$work" && mkdir -p "$work"
  [ -d "$root/fuzz/corpus/$t" ] && cp -r "$root/fuzz/corpus/$t/." "$work/"
  "$build/sanitizers/fuzz/fuzz_$t" -max_total_time="$fuzz_seconds" -print_final_stats=0 \
    -artifact_prefix="$build/sanitizers/crash-$t-" "$work" >"$build/sanitizers/fuzz-$t.log" 2>&1
}
export -f fuzz_one
export build root fuzz_seconds
status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'fuzz_one {}' || status=$?
for t in $targets; do echo "-- fuzz_$t"; tail -n 2 "$build/sanitizers/fuzz-$t.log"; done
[ "$status" = 0 ] || { echo "A fuzz target failed (above)." >&2; exit 1; }

step "Windows build and tests under Wine"
cmake -S "$root" -B "$build/win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build/win" -j "$jobs" unit_tests vuzuz-archive-creator gsstandin wingui-driver
prefix="$(mktemp -d /tmp/vz-wineprefix.XXXXXX)"
second="$(mktemp -d /tmp/vz-second-build.XXXXXX)"
second_pid=
# Let the prefix's wineserver save and exit before the prefix goes.
trap '[ -z "$second_pid" ] || kill -- -"$second_pid" 2>/dev/null || true
      WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w 2>/dev/null || true; rm -rf "$prefix" "$second"' EXIT
# The packages' second build (a fresh clone compiled anew, for the check that
# the packages are reproducible) starts now, at the lowest priority: the
# tests under Wine below leave the processors idle most of the time (the
# Wine scripts spend four minutes waiting on GlobalServer's stand-in), and
# anything of theirs that wakes takes a processor from it at once. It runs
# in a process group of its own so that an early exit can stop it whole.
if [ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  setsid -w nice -n 19 "$root/scripts/second-build.sh" "$second" >"$build/second-build.log" 2>&1 &
  second_pid=$!
fi
# No Mono or Gecko installer prompts in a fresh prefix.
wine_run() {
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" xvfb-run -a /usr/lib/wine/wine64 "$@"
}
# Without a window manager, Wine stalls about 2 s on every hide or destroy of
# a captioned window unless it manages the windows itself.
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
# One Wine process runs the whole suite; in a zone with daylight saving so
# that Wine's time-zone record is compared with the Linux provider's.
TZ=Europe/Berlin wine_run "$build/win/tests/unit_tests.exe"
TZ=America/New_York wine_run "$build/win/tests/unit_tests.exe" --gtest_filter='TimeZoneProvider.*'
# The program itself converts the bundled sample under Wine.
(cd "$build/win/app" && wine_run ./vuzuz-archive-creator.exe --sample >/dev/null)
# Its window, driven through its controls (screenshots in
# build/win/screenshots); Smart import against the stand-in; a scheduled
# /g /x run's record in the run log; nights in a row against the stand-in, a
# bad night first in each pair. They spend their time waiting on Wine, each
# with its own prefix and X display, so they run side by side; each one's
# output follows in turn.
pids=()
names=()
side_by_side() {
  # xvfb-run -a takes the first free display; starts a moment apart keep
  # two scripts from taking the same one.
  [ ${#pids[@]} = 0 ] || sleep 3
  local log="$build/win/side-by-side-${#pids[@]}.log"
  (
    began=$(date +%s)
    status=0
    "$root/scripts/$1" "${@:2}" >"$log" 2>&1 || status=$?
    echo "($(( $(date +%s) - began )) s)" >>"$log"
    exit $status
  ) &
  pids+=($!)
  names+=("$1")
}
# The longest first.
side_by_side wine-nights.sh "$build/win" "$build/native"
side_by_side wine-window.sh "$build/win"
side_by_side wine-smart-import.sh "$build/win" "$build/native"
side_by_side wine-runlog.sh "$build/win"
failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  echo "-- ${names[$i]} (exit status $status)"
  cat "$build/win/side-by-side-$i.log"
  [ "$status" = 0 ] || failed=1
done
[ "$failed" = 0 ] || { echo "A Wine script failed (above)." >&2; exit 1; }

step "release packages: built twice, the zip under Wine, the .deb installed"
# Reuses the builds above for the first packages; the second was compiled
# anew beside the tests under Wine.
package_start=$(date +%s)
if [ -n "$second_pid" ]; then
  status=0
  wait "$second_pid" || status=$?
  second_pid=
  [ "$status" = 0 ] || { cat "$build/second-build.log"; echo "The packages' second build failed (above)." >&2; exit 1; }
  echo "the second build was ready $(( $(date +%s) - package_start )) s after the Wine tests"
  VZ_SECOND_BUILD="$second" "$root/scripts/check-packages.sh" "$build"
else
  "$root/scripts/check-packages.sh" "$build"
fi
echo "packages checked in $(( $(date +%s) - package_start )) s"
echo; echo "All tests passed in $(( $(date +%s) - started )) s."
