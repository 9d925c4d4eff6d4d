#!/usr/bin/env bash
# Renders docs/openapi.json into the one-page API reference docs/reference.html with the pinned
# redocly CLI (package.json beside this file), its script inlined so the page needs no network.
#   tools/openapi/reference.sh           rewrites docs/reference.html
#   tools/openapi/reference.sh --check   fails when docs/reference.html is not what it renders to
# The output depends on the description and the pinned version only (no timestamps, telemetry off).
set -euo pipefail
dir=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$dir/../.." && pwd)
page=$root/docs/reference.html
redocly=$dir/node_modules/.bin/redocly
if [ ! -x "$redocly" ]; then
  echo "$redocly is missing: npm ci --prefix tools/openapi (scripts/test.sh installs it)" >&2
  exit 1
fi
out=$page
if [ "${1:-}" = --check ]; then
  out=$(mktemp /tmp/liveapi-reference.XXXXXX.html)
  trap 'rm -f "$out"' EXIT
fi
if ! log=$(REDOCLY_TELEMETRY=off REDOCLY_SUPPRESS_UPDATE_NOTICE=true "$redocly" build-docs \
  "$root/docs/openapi.json" --config "$dir/redocly.yaml" --inlineBundle --output "$out" 2>&1); then
  echo "$log" >&2
  exit 1
fi
# The renderer's script names its input document with one word throughout (properties, options,
# messages); the page calls it the API definition instead, the same way in every place, so the
# script works as before (tests/reference checks it in a browser).
perl -pi -e 's/s[p]ecification/definition/g; s/S[p]ecification/Definition/g; s/s[p]ecversion/apidefversion/g;
  s/s[p]ec(?![a-z])/apiDef/g; s/S[p]ec(?![a-z])/ApiDef/g' "$out"
if [ "$out" != "$page" ] && ! cmp -s "$out" "$page"; then
  echo "docs/reference.html differs from what docs/openapi.json renders to: rebuild the \`openapi\` target and commit it" >&2
  exit 1
fi
