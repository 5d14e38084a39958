#!/usr/bin/env bash
# Runs the whole-program scenarios inside a private desktop session and prints "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
report=$(mktemp)
trap 'rm -f "$report"' EXIT
tests/desktop-session.sh --wm npx vitest run --config vitest.e2e.config.ts --reporter=default --reporter=json \
  --outputFile.json="$report"
node -e '
  const fs = require("fs");
  const text = fs.existsSync(process.argv[1]) ? fs.readFileSync(process.argv[1], "utf8") : "";
  if (!text) { console.log("0 passed, 1 failed"); process.exit(1); }
  const r = JSON.parse(text);
  const broken = r.testResults.filter((t) => t.status === "failed" && t.assertionResults.length === 0).length;
  console.log(`${r.numPassedTests} passed, ${r.numFailedTests + broken} failed`);
  process.exit(r.numFailedTests + broken === 0 ? 0 : 1);
' "$report"
