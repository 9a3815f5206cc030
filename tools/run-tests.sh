#!/bin/sh
# Installs what is missing, checks the formatting, builds the normal, the
# AddressSanitizer + UndefinedBehaviorSanitizer and the ThreadSanitizer
# flavours from scratch, runs every test in each, then the fuzzers. Every
# build here treats a compiler warning as an error.
# ORVEX_FLAVOURS chooses others ("normal asan tsan"; empty: the fuzzers only).
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh

# Formatting first: every tracked source as .clang-format says.
echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

flavours=${ORVEX_FLAVOURS-"normal asan tsan"}
jobs=$(nproc)
for flavour in $flavours; do
  case $flavour in
    # The normal build also makes the packages, which install to /usr.
    normal) options="-DORVEX_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr" ;;
    asan) options="-DORVEX_WERROR=ON -DORVEX_ASAN=ON" ;;
    tsan) options="-DORVEX_WERROR=ON -DORVEX_TSAN=ON" ;;
    *) echo "unknown flavour $flavour" >&2; exit 2 ;;
  esac
  dir=build-$flavour
  echo "== $flavour: configure and build in $dir"
  # shellcheck disable=SC2086
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $options
  cmake --build "$dir" -j "$jobs"
  echo "== $flavour: tests"
  # Most tests wait on pipelines running at a camera's pace or on programs
  # starting and ending, so twice as many run at once as there are cores.
  ctest --test-dir "$dir" --output-on-failure -j "$((jobs * 2))" --timeout 600
done

# The fuzzers of the readers of outside input (clang's libFuzzer under
# AddressSanitizer + UndefinedBehaviorSanitizer): the WAV reader, the
# parameter and high-score files, the virtual-device declarations, the demo
# script, the registry, the per-camera settings and the real cameras'
# descriptions. Each replays its seeds (for the WAV reader also every
# bad-input case of its tests), then fuzzes for a bounded time:
# ORVEX_FUZZ_SECONDS for each, else 120 s for the WAV reader and 20 s for
# the others; 0 replays only.
echo "== fuzz"
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DORVEX_WERROR=ON
cmake --build build-fuzz -j "$jobs"
rm -rf build-fuzz/bad build-fuzz/corpus
mkdir -p build-fuzz/bad
build-fuzz/wave_cases_dump bad build-fuzz/bad
for target in wave_reader setup_params high_scores virtual_devices demo_script registry camera_settings \
    camera_description; do
  echo "== fuzz: $target"
  seeds=tests/fuzz/corpus/$target
  length=4096
  if [ "$target" = camera_description ]; then
    # The real cameras' descriptions of the tests, whole: a webcam's is 20 kB.
    seeds=tests/data/cameras
    length=32768
  fi
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  # Every file of the seeds' folder, its subfolders' too: libFuzzer takes a
  # list of files to replay, and a folder among them for a corpus.
  replay=$(find "$seeds" -type f | LC_ALL=C sort)
  options="-max_len=$length -close_fd_mask=2"
  seconds=${ORVEX_FUZZ_SECONDS:-20}
  if [ "$target" = wave_reader ]; then
    replay="$replay build-fuzz/bad/*"
    options="$options -dict=tests/fuzz/wave.dict"
    seconds=${ORVEX_FUZZ_SECONDS:-120}
  fi
  # shellcheck disable=SC2086
  build-fuzz/"${target}"_fuzz $replay
  if [ "$seconds" -gt 0 ]; then
    # shellcheck disable=SC2086
    build-fuzz/"${target}"_fuzz -max_total_time="$seconds" $options -print_final_stats=1 \
      "$work" "$seeds"
  fi
done
