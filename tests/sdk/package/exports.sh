#!/usr/bin/env bash
# exports.sh LIBRARY: it exports the namespace quiltmereSDK, and nothing else.
set -euo pipefail

symbols=$(nm --dynamic --defined-only --demangle "$1" | cut -d' ' -f3-)
grep -q '^quiltmereSDK::Project::Create()' <<<"$symbols"
! grep -Ev '^((vtable|typeinfo|typeinfo name) for )?quiltmereSDK::' <<<"$symbols"
