#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, the address and undefined-behaviour sanitizers
# on: the export readers (ldif_fuzz, xml_fuzz, csv_fuzz), the side-file readers (side_fuzz)
# and the project-file readers (project_fuzz). Runs each for a bounded time from its seed
# corpus in tests/fuzz/corpus/<reader>/ (new inputs go to the build folder, never to the
# repository). A crash, a leak, a timeout or a sanitizer report fails the script; the input
# that caused it is kept in <build>/fuzz/artifacts/<reader>/.
#
# Usage: run_fuzzers.sh [seconds per target (default 60)] [build folder (default build-fuzz)]
# Needs clang and libFuzzer (Debian: clang, libclang-rt-14-dev), cmake and ninja.
set -euo pipefail

seconds=${1:-60}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${2:-$root/build-fuzz}
compiler=${QAV_FUZZ_CXX:-clang++}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v "$compiler" >/dev/null 2>&1 || fail "$compiler not found (install the Debian package clang)"
probe=$(mktemp -d "${TMPDIR:-/tmp}/qav-fuzz-probe.XXXXXX")
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
"$compiler" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
    >"$probe/log" 2>&1 ||
    { cat "$probe/log" >&2; fail "$compiler cannot link -fsanitize=fuzzer (install libclang-rt-14-dev)"; }

# The top-level project with QAV_FUZZ instruments the core and adds tests/fuzz; nothing else
# is built.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" -DQAV_FUZZ=ON \
    -DQAV_BUILD_GUI=OFF -DQAV_BUILD_TESTS=OFF -DQAV_BUILD_BENCH=OFF >/dev/null
readers=(ldif xml csv side project)
cmake --build "$build" -j"${QAV_FUZZ_JOBS:-1}" --target "${readers[@]/%/_fuzz}"

status=0
for reader in "${readers[@]}"; do
    corpus=$build/fuzz/corpus/$reader
    artifacts=$build/fuzz/artifacts/$reader
    log=$build/fuzz/$reader.log
    mkdir -p "$corpus" "$artifacts"
    if "$build/fuzz/${reader}_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$here/corpus/$reader" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
        echo "$reader: ${runs:-?} runs in ${seconds}s, $cov, no finding"
    else
        status=1
        tail -n 40 "$log" >&2
        echo "$reader: FINDING, input kept in $artifacts (log: $log)" >&2
    fi
done
exit $status
