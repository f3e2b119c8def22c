#!/usr/bin/env bash
# The include check itself: on a scratch copy of the tree it passes, and each include injected
# against the layers below makes it fail and name the including file. Each case starts from a
# fresh copy, so that one injection cannot hide behind another.
#
# Usage: check_includes_test.sh <python> <check-includes.py> <source root>
set -u
python=$1
check=$2
source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# The folders the root CMakeLists adds (and the cmake/ helpers it includes) are the tree the check
# reads: copying them from there rather than from a list keeps every new layer in the copy.
folders=(cmake $(sed -n 's/^[[:space:]]*add_subdirectory(\([A-Za-z0-9_/]*\)).*/\1/p' "$source/CMakeLists.txt"))
for layer in reports tags core data; do
  case " ${folders[*]} " in *" $layer "*) ;; *) echo "the root CMakeLists adds no $layer/"; exit 1;; esac
done

fresh_copy() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"
  cp "$source/CMakeLists.txt" "$scratch/tree/"
  for folder in "${folders[@]}"; do
    [ -d "$source/$folder" ] && cp -r "$source/$folder" "$scratch/tree/"
  done
  rm -rf "$scratch/tree"/*/build*
}

fresh_copy
if ! "$python" "$check" "$scratch/tree" > "$scratch/out" 2>&1; then
  echo "the unchanged copy fails the check:"; cat "$scratch/out"; status=1
fi

# folder | injected file | include line: each goes against the layers.
cases=(
  'util|util/LayerProbe.cpp|#include "../core/ModuleRequestService.h"'
  'util|util/LayerProbe.h|#include "MainPrefs.h"'
  'data|data/LayerProbe.cpp|#include "StartupShutdown.h"'
  'merge|merge/LayerProbe.cpp|#include "DefinitionSet.h"'
  'model|model/LayerProbe.cpp|#include "../merge/Barcodes.h"'
  'host|host/src/LayerProbe.cpp|#include "MemoryShims.h"'
  'core|core/LayerProbe.cpp|#include "../tags/DataTagManager.h"'
  'core|core/LayerProbe.cpp|#include "../reports/walk/DocumentWalk.h"'
  'data|data/LayerProbe.cpp|#include "../tags/TextLinkRecord.h"'
  'reports|reports/LayerProbe.cpp|#include "../data/DataSource.h"'
  'reports|reports/LayerProbe.cpp|#include "../core/MergeRunState.h"'
  'merge|merge/LayerProbe.cpp|#include "../reports/StoryText.h"'
  'tags|tags/LayerProbe.cpp|#include "../reports/walk/DocumentWalk.h"'
  'util|util/LayerProbe.cpp|#include "../reports/Reports.h"'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r folder file line <<< "$entry"
  fresh_copy
  printf '%s\n' "$line" > "$scratch/tree/$file"
  if "$python" "$check" "$scratch/tree" > "$scratch/out" 2>&1; then
    echo "$file with '$line' passes the check"; status=1
  elif ! grep -q "^$file:1: " "$scratch/out"; then
    echo "$file with '$line' fails the check without naming the file:"; cat "$scratch/out"; status=1
  elif [ "$(grep -c ': includes ' "$scratch/out")" -ne 1 ]; then
    echo "$file with '$line' reports more than the injected include:"; cat "$scratch/out"; status=1
  fi
done
[ $status -eq 0 ] && echo "the check passes the tree and fails each of ${#cases[@]} includes against the layers"
exit $status
