#!/usr/bin/env bash
# Storage knows no console: nothing under src/storage includes src/dialogue.
# Usage: layering_test.sh SOURCE_DIRECTORY
set -euo pipefail
if grep -rn '#include "dialogue/' "$1/src/storage"; then
  echo "src/storage must not include the console (dialogue/)"
  exit 1
fi
echo "src/storage includes nothing from dialogue/"
