#!/usr/bin/env bash
# Sets up, builds, and runs the host with all seven plug-ins.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF > /dev/null
cmake --build build/main
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/App/Plug-Ins" "$work/UserData"
./build/main/pubhost --plugins build/main/Plug-Ins --plugins build/main/Modules \
  --app-folder "$work/App" --user-data "$work/UserData" --ticks 3 --report "$@"
