#!/usr/bin/env bash
# Installs what the bench needs (SQLite's library and headers with the rest of the build's
# packages), builds it optimised, and runs it: the record index build beside GNU sort and SQLite on
# the same file, lookups, and the build's peak memory. Arguments go to the bench (the record count).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > /dev/null
cmake --build build/bench --target index_bench
./build/bench/bench/index_bench "$@"
