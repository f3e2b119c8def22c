#!/usr/bin/env bash
# The include check itself: on a scratch copy of the tree it passes; each include injected against
# the floors below makes it fail and name the including file, while an include the floors allow
# keeps it passing; and each one-line change of a box of the picture of the floors in
# docs/architecture.md (its library and folder, its uses or headers; the lines saying what a
# library holds are free text) or of a CMakeLists the picture draws makes it fail and name the
# picture. Each case starts from a fresh copy, so that one change cannot hide behind another.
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
  cp -r "$source/docs" "$scratch/tree/"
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
  'core|core/LayerProbe.cpp|#include "../merge/engine/LinkSteps.h"'
  'data|data/LayerProbe.cpp|#include "KeywordLinks.h"'
  'tags|tags/LayerProbe.cpp|#include "ActionFrames.h"'
  'merge|merge/LayerProbe.cpp|#include "engine/MergeRun.h"'
  'core|core/LayerProbe.cpp|#include <MergeRun.h>'
  'tags|tags/LayerProbe.h|  #  include <ActionFrames.h>'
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

# injected file | include line: each goes with the floors, and the check still passes.
allowed=(
  'merge/engine/LayerProbe.cpp|#include "../../tags/DataTagManager.h"'
  'merge/engine/LayerProbe.cpp|#include "DataSource.h"'
  'merge/engine/LayerProbe.cpp|#include "DocumentWalk.h"'
)
for entry in "${allowed[@]}"; do
  IFS='|' read -r file line <<< "$entry"
  fresh_copy
  printf '%s\n' "$line" > "$scratch/tree/$file"
  if ! "$python" "$check" "$scratch/tree" > "$scratch/out" 2>&1; then
    echo "$file with '$line' fails the check:"; cat "$scratch/out"; status=1
  fi
done

# changed file | sed expression changing one line: the picture and the CMake files then differ.
picture=docs/architecture.md
changes=(
  "$picture|s/^   uses: vrq_core vrq_model vrq_util\$/   uses: vrq_core vrq_model/"
  "$picture|s/^   uses: vrq_tags\$/   uses: vrq_tags vrq_merge_engine/"
  "$picture|s/^   uses: vrq_tags\$/   uses: vrq_tags vrq_tags/"
  "$picture|s/^   uses: vrq_util\$/   uses: nothing/"
  "$picture|s|^ vrq_merge_engine      merge/engine/\$| vrq_merge_engine      merge/|"
  "$picture|s|^ vrq_reports           reports/\$| vrq_report            reports/|"
  "$picture|s|^   headers: util/\$|   headers: util/ data/|"
  "$picture|s|^ vrq_memory_service    admin/\$| vrq_memory_service    admin/ (the memory-block service)|"
  "tags/CMakeLists.txt|s/LIBS vrq_core vrq_model vrq_util)/LIBS vrq_core vrq_model vrq_reports vrq_util)/"
)
for entry in "${changes[@]}"; do
  IFS='|' read -r file expression <<< "$entry"
  fresh_copy
  sed -i "$expression" "$scratch/tree/$file"
  if cmp -s "$source/$file" "$scratch/tree/$file"; then
    echo "'$expression' changes nothing in $file"; status=1
  elif "$python" "$check" "$scratch/tree" > "$scratch/out" 2>&1; then
    echo "$file changed by '$expression' passes the check"; status=1
  elif ! grep -q "^$picture:" "$scratch/out"; then
    echo "$file changed by '$expression' fails the check without naming the picture:"; cat "$scratch/out"; status=1
  fi
done
# An arrow that CMake and the picture agree on still fails when it points up the picture.
fresh_copy
sed -i 's/LIBS vrq_tags)/LIBS vrq_tags vrq_merge_engine)/' "$scratch/tree/reports/walk/CMakeLists.txt"
sed -i 's/^   uses: vrq_tags$/   uses: vrq_tags vrq_merge_engine/' "$scratch/tree/$picture"
if "$python" "$check" "$scratch/tree" > "$scratch/out" 2>&1; then
  echo "an arrow up the picture passes the check"; status=1
elif ! grep -q "^$picture:.*vrq_reports_walk uses vrq_merge_engine, which is drawn above it" "$scratch/out"; then
  echo "an arrow up the picture fails the check for another reason:"; cat "$scratch/out"; status=1
fi
[ $status -eq 0 ] && echo "the check passes the tree and ${#allowed[@]} allowed includes, and fails each of ${#cases[@]} includes against the floors and ${#changes[@]} changes of the picture"
exit $status
