#!/usr/bin/env bash
# Sets up, builds, and runs the main job: the host with all seven plug-ins merges the sample of
# samples/merge (a two-page template, ten people with their pictures) into a built document, and
# leaves the merged document and a picture of each page in out/merge/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF > /dev/null
cmake --build build/main
bash samples/merge/run-sample.sh out/merge build/main/pubhost build/main/Plug-Ins build/main/Modules
echo "merged document: out/merge/Merged.pmh"
echo "its pages: out/merge/page-1.png to out/merge/page-6.png"
