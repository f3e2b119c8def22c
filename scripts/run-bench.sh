#!/usr/bin/env bash
# Installs what the benches need (SQLite's library and headers, the PostgreSQL server and its ODBC
# driver, with the rest of the build's packages), builds them optimised, and runs them: the record
# index build beside GNU sort and SQLite on the same file, lookups, and the build's peak memory;
# then point lookups through the ODBC module against an SQLite file and a PostgreSQL server holding
# the same rows; then a document built from 2,500 and 10,000 records through the data-merge plug-ins
# beside the bare host doing the same duplication, texts and pictures. Arguments go to the index
# bench (the record count).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > /dev/null
cmake --build build/bench --target index_bench odbc_bench merge_bench
./build/bench/bench/index_bench "$@"
echo
./build/bench/bench/odbc_bench
echo
./build/bench/bench/merge_bench
