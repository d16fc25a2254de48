#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# into a build folder of their own, kept between runs, and runs each for a bounded time on its
# seed corpus under tests/data/fuzz/<target>/. Saved reproducers (tests/data/fuzz/<target>/
# crashes/*) run first. Any crash, hang, sanitizer report or runaway allocation fails.
#   run_fuzz.sh SOURCE_DIR FUZZ_BUILD_DIR
# RPT_LONG=1 runs each harness for RPT_FUZZ_LONG_SECONDS (default 300) instead of
# RPT_FUZZ_SECONDS (default 20). Exit 77 (skipped) when clang is not installed.
set -euo pipefail
SRC=$1
BUILD=$2
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
    echo "clang is not installed: fuzzing skipped (./test installs clang and libclang-rt-14-dev)"
    exit 77
fi
seconds=${RPT_FUZZ_SECONDS:-20}
[ "${RPT_LONG:-}" = 1 ] && seconds=${RPT_FUZZ_LONG_SECONDS:-300}
targets=(ini appfile cp950)
declare -A harness=([ini]=fuzz_IniFile [appfile]=fuzz_ReadApplicationFile [cp950]=fuzz_Cp950)

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DRPT_FUZZ=ON \
        "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
        >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target "${harness[@]}" | tail -n 3

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
artifacts="$BUILD/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
for t in "${targets[@]}"; do
    bin="$BUILD/fuzz/${harness[$t]}"
    seeds="$SRC/tests/data/fuzz/$t"
    if compgen -G "$seeds/crashes/*" >/dev/null; then
        echo "== $t: saved reproducers"
        if ! "$bin" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=20 "$seeds"/crashes/* \
            >"$artifacts/$t-reproducers.log" 2>&1; then
            grep -E 'contract broken|ERROR|SUMMARY|Running:' "$artifacts/$t-reproducers.log" | head -n 20
            echo "FAILED: $t: a saved reproducer still fails (log: $artifacts/$t-reproducers.log)"
            status=1
            continue  # the corpus holds the reproducer too: fuzzing would only stop on it again
        fi
    fi
    # New inputs go to a scratch corpus, so the committed seeds stay as they are.
    work=$(mktemp -d)
    echo "== $t: ${seconds} s"
    if ! "$bin" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        -timeout=20 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$work" "$seeds" \
        2>"$work.log"; then
        tail -n 60 "$work.log"
        echo "FAILED: $t; reproducer in $artifacts (copy it to tests/data/fuzz/$t/crashes/)"
        status=1
    else
        grep -E '^(Done|stat::number_of_executed_units|#[0-9]+.*DONE)' "$work.log" | tail -n 2 || true
    fi
    rm -rf "$work" "$work.log"
done
exit $status
