#!/usr/bin/env bash
# The demo page in the real shell under Xvfb, driven by WebKitWebDriver.
# Usage: run.sh <build-dir>, an automation build of the demo preset:
#   cmake --preset demo -B build-demo-driven -DKELVA_AUTOMATION=ON
#   cmake --build build-demo-driven --target kelva_workspace_admin
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ $# -ne 1 ]]; then
  echo "usage: $0 <build-dir>" >&2
  exit 2
fi
missing=()
for tool in node Xvfb WebKitWebDriver; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "missing tools: ${missing[*]}" >&2
  exit 2
fi

KELVA_DEMO_BUILD_DIR="$(cd "$1" && pwd)" NO_AT_BRIDGE=1 exec node --test "$here/"
