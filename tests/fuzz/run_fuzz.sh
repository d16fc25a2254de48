#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# into a build folder of their own, kept between runs, and runs each for a bounded time on its
# seed corpus under tests/data/fuzz/<target>/. Saved reproducers (tests/data/fuzz/<target>/
# crashes/*) run first. Any crash, hang, sanitizer report or runaway allocation fails.
#   run_fuzz.sh SOURCE_DIR FUZZ_BUILD_DIR
# The harnesses share RPT_FUZZ_SECONDS (default 60) one after another, so that adding one keeps
# the run as long. RPT_LONG=1 runs each to RPT_FUZZ_LONG_RUNS executions (default ten million),
# RPT_FUZZ_JOBS (default 4) at once. Exit 77 (skipped) when clang is not installed.
set -euo pipefail
SRC=$1
BUILD=$2
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
    echo "clang is not installed: fuzzing skipped (./test installs clang and libclang-rt-14-dev)"
    exit 77
fi
# Each reader of outside input: its seeds' folder under tests/data/fuzz and its harness.
targets=(ini appfile cp950 json settings servers conditions)
declare -A harness=([ini]=fuzz_IniFile [appfile]=fuzz_ReadApplicationFile [cp950]=fuzz_Cp950
                    [json]=fuzz_RecordJson [settings]=fuzz_ConnectionSettings
                    [servers]=fuzz_ServerList [conditions]=fuzz_Conditions)
total=${RPT_FUZZ_SECONDS:-60}
seconds=$(( (total + ${#targets[@]} - 1) / ${#targets[@]} ))
if [ "${RPT_LONG:-}" = 1 ]; then
    bound=(-runs="${RPT_FUZZ_LONG_RUNS:-10000000}")
    jobs=${RPT_FUZZ_JOBS:-4}
else
    bound=(-max_total_time="$seconds")
    jobs=1
fi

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
# One harness: its saved reproducers first, then the bounded run; the log goes to $artifacts.
fuzz_one() {
    local t=$1
    local bin="$BUILD/fuzz/${harness[$t]}"
    local seeds="$SRC/tests/data/fuzz/$t"
    if compgen -G "$seeds/crashes/*" >/dev/null; then
        echo "== $t: saved reproducers"
        if ! "$bin" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=20 "$seeds"/crashes/* \
            >"$artifacts/$t-reproducers.log" 2>&1; then
            grep -E 'contract broken|ERROR|SUMMARY|Running:' "$artifacts/$t-reproducers.log" | head -n 20
            echo "FAILED: $t: a saved reproducer still fails (log: $artifacts/$t-reproducers.log)"
            return 1  # the corpus holds the reproducer too: fuzzing would only stop on it again
        fi
    fi
    # New inputs go to a scratch corpus, so the committed seeds stay as they are.
    local work
    work=$(mktemp -d)
    echo "== $t: ${bound[*]}"
    if ! "$bin" "${bound[@]}" -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        -timeout=20 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$work" "$seeds" \
        2>"$work.log"; then
        tail -n 60 "$work.log"
        echo "FAILED: $t; reproducer in $artifacts (copy it to tests/data/fuzz/$t/crashes/)"
        rm -rf "$work" "$work.log"
        return 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|#[0-9]+.*DONE)' "$work.log" | tail -n 2 |
        sed "s/^/$t: /" || true
    rm -rf "$work" "$work.log"
}

status=0
running=0
for t in "${targets[@]}"; do
    if [ "$jobs" -le 1 ]; then
        fuzz_one "$t" || status=1
        continue
    fi
    fuzz_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
