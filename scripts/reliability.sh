#!/usr/bin/env bash
# The reliability proofs, each printing its figures and a pass line:
#   scripts/reliability.sh kills [N]           SIGKILLs during writes and whole visits (default 1000)
#   scripts/reliability.sh power-cuts [N]      power cuts under the store (default 1000)
#   scripts/reliability.sh monkey [EVENTS] [SEED...]   the monkey under ASan+UBSan (100000; seeds 1 2 3)
#   scripts/reliability.sh fuzz [SECONDS]      every libFuzzer target, in parallel (default 600 each)
#   scripts/reliability.sh bad-files           the bad-file suite
#   scripts/reliability.sh tsan                the tests that cross threads under ThreadSanitizer
#   scripts/reliability.sh network             the promotion client against broken servers and data
#   scripts/reliability.sh ci                  the short forms CI runs (monkey 4 x 5000, fuzz 30 s, tsan)
#   scripts/reliability.sh all                 every long form, one after another
# Each builds what it needs first (build/, or its own preset's folder).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

build_main() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build "$@" >/dev/null
}
build_preset() {  # quietly, showing the errors if it fails
    local log
    log=$(mktemp)
    if ! { cmake --preset "$1" && cmake --build --preset "$1"; } >"$log" 2>&1; then
        grep -E "error|Error" "$log" | head -20 >&2
        rm -f "$log"
        echo "$1: build failed" >&2
        return 1
    fi
    rm -f "$log"
}

kills() {
    build_main --target game_tests molarix content
    MOLARIX_KILLS="${1:-1000}" build/game_tests --gtest_filter='KillTest.*' --gtest_brief=1 |
        grep -E "^kills:|PASSED|FAILED|Failure"
}

power_cuts() {
    build_main --target engine_tests
    MOLARIX_POWER_CUTS="${1:-1000}" build/engine_tests --gtest_filter='StorePowerCutTest.*' \
        --gtest_brief=1 | grep -E "^power cuts:|PASSED|FAILED|Failure"
}

monkey() {
    local events="${1:-100000}"
    shift || true
    local seeds=("$@")
    [ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3)
    build_main --target content
    build_preset monkey-asan
    local failed=0 pids=()
    for seed in "${seeds[@]}"; do
        ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp" \
            UBSAN_OPTIONS=print_stacktrace=1 \
            build-asan/molarix --monkey "$events" --seed "$seed" --content-dir build/content &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    local total=$((events * ${#seeds[@]}))
    if [ $failed -eq 0 ]; then
        echo "monkey: PASSED: $total events under AddressSanitizer and UndefinedBehaviorSanitizer (${#seeds[@]} seeds x $events)"
    else
        echo "monkey: FAILED (see above)"
        return 1
    fi
}

fuzz() {
    local seconds="${1:-600}" failed=0 pids=() names=(feed host_reply particles picture driver)
    build_preset fuzz
    local work
    work=$(mktemp -d)
    for name in "${names[@]}"; do
        mkdir -p "$work/$name"
        # New inputs go to the scratch folder; the seed corpus in the repo stays as it is.
        (cd "$work" && "$OLDPWD/build-fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=20 \
            -rss_limit_mb=2048 -print_final_stats=1 "$work/$name" "$OLDPWD/fuzz/corpus/$name" \
            >"$work/$name.log" 2>&1) &
        pids+=($!)
    done
    for i in "${!names[@]}"; do
        if wait "${pids[$i]}"; then
            runs=$(grep -o "stat::number_of_executed_units: [0-9]*" "$work/${names[$i]}.log" | grep -o "[0-9]*$")
            echo "fuzz_${names[$i]}: $runs runs in $seconds s, no crash"
        else
            failed=1
            echo "fuzz_${names[$i]}: FAILED"
            grep -E "ERROR|SUMMARY|Test unit written" "$work/${names[$i]}.log" | head -5
            mkdir -p fuzz-failures && cp "$work"/crash-* "$work"/timeout-* "$work"/oom-* fuzz-failures/ 2>/dev/null || true
        fi
    done
    rm -rf "$work"
    if [ $failed -eq 0 ]; then
        echo "fuzz: PASSED: ${#names[@]} targets x $seconds s"
    else
        echo "fuzz: FAILED (inputs in fuzz-failures/)"
        return 1
    fi
}

bad_files() {
    build_main --target game_tests molarix content
    build/game_tests --gtest_brief=1 \
        --gtest_filter='BadFiles/*:BadFileStoreTest.*:DriverProcess.AScreenshotThatCannotBeWrittenWholeAnswersNotOk' |
        grep -E "tests? from|PASSED|FAILED|Failure" | tail -3
}

network() {
    build_main --target game_tests molarix content
    local filter='PromoNetworkFaults.*:PromoFeed.ABroken*:PromoFeed.APicture*:PromoNginx.*:NoIdentifier.*'
    if build/game_tests --gtest_brief=1 --gtest_filter="$filter" >/tmp/molarix-network.log 2>&1; then
        echo "network: PASSED: 5 transport faults (silent, trickling, dropped, endless, redirect loop)" \
            "for the feed and the picture, a server that is down, a hanging request during 120 frames," \
            "4 broken feeds, 5 unusable pictures, nginx, no identifier sent"
        grep -E "SKIPPED" /tmp/molarix-network.log || true
    else
        grep -E "Failure|FAILED" /tmp/molarix-network.log | head -20
        echo "network: FAILED"
        return 1
    fi
}

tsan() {
    build_preset tsan
    ctest --preset tsan -j "$jobs" | grep -E "tests passed|Failed|\*\*\*" | tail -5
}

case "${1:-}" in
    kills) kills "${2:-}" ;;
    power-cuts) power_cuts "${2:-}" ;;
    monkey) shift; monkey "$@" ;;
    fuzz) fuzz "${2:-}" ;;
    bad-files) bad_files ;;
    tsan) tsan ;;
    network) network ;;
    ci)
        build_main --target content
        # The three builds and their runs side by side; each says how it went.
        status=0
        monkey 5000 1 2 3 4 >/tmp/molarix-ci-monkey.log 2>&1 & m=$!
        fuzz 30 >/tmp/molarix-ci-fuzz.log 2>&1 & f=$!
        tsan >/tmp/molarix-ci-tsan.log 2>&1 & t=$!
        wait $m || status=1
        wait $f || status=1
        wait $t || status=1
        tail -n 5 /tmp/molarix-ci-monkey.log /tmp/molarix-ci-fuzz.log /tmp/molarix-ci-tsan.log
        exit $status
        ;;
    all)
        kills 1000
        power_cuts 1000
        monkey 100000 1 2 3
        fuzz 600
        bad_files
        tsan
        network
        ;;
    *)
        sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
        exit 2
        ;;
esac
