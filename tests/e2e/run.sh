#!/usr/bin/env bash
# Runs the whole-program scenarios inside a private desktop session and prints "N passed, N failed".
# Usage: tests/e2e/run.sh [SCENARIO FILE...]   (no argument: every tests/e2e/*.test.ts)
set -uo pipefail
cd "$(dirname "$0")/../.."
report=$(mktemp)
trap 'rm -f "$report"' EXIT
tests/desktop-session.sh --wm npx vitest run --config vitest.e2e.config.ts --reporter=default --reporter=json \
  --outputFile.json="$report" "$@"
node -e '
  const fs = require("fs");
  const text = fs.existsSync(process.argv[1]) ? fs.readFileSync(process.argv[1], "utf8") : "";
  if (!text) { console.log("0 passed, 1 failed"); process.exit(1); }
  const r = JSON.parse(text);
  // A file that failed outside its tests (a hook, an import) counts once.
  const broken = r.testResults.filter((t) => t.status === "failed" && !t.assertionResults.some((a) => a.status === "failed")).length;
  console.log(`${r.numPassedTests} passed, ${r.numFailedTests + broken} failed`);
  process.exit(r.numFailedTests + broken === 0 ? 0 : 1);
' "$report"
