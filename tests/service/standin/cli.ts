// The stand-in as a command for end-to-end runs:
//   node tests/service/standin.mjs [--port N] [--fixture accounts.json]
// It prints "listening <origin>" once ready. On SIGTERM or SIGINT it runs the canary scan over
// everything it received, prints what it found to standard error and exits 0 when clean, 3 when not.
import { readFileSync } from "node:fs";
import { addAccount, type AccountOptions } from "./fixture";
import { startStandIn } from "./server";

interface Arguments {
  port: number;
  fixture?: string;
}

const ACCOUNT_FIELDS: Record<keyof AccountOptions, string> = {
  email: "string",
  password: "string",
  totpSecret: "string",
  needTotpSetup: "boolean",
  phone: "boolean",
  phoneRequired: "boolean",
  signKey: "boolean",
  opslimit: "number",
  memlimit: "number",
};

export function parseArguments(argv: readonly string[]): Arguments {
  const out: Arguments = { port: 0 };
  for (let i = 0; i < argv.length; i++) {
    const flag = argv[i];
    const value = argv[i + 1];
    if (flag === "--port" && value !== undefined && /^[0-9]{1,5}$/.test(value) && Number(value) <= 65535) {
      out.port = Number(value);
      i++;
    } else if (flag === "--fixture" && value !== undefined) {
      out.fixture = value;
      i++;
    } else {
      throw new Error(`usage: standin [--port N] [--fixture accounts.json] (at ${flag ?? "end"})`);
    }
  }
  return out;
}

// {"accounts": [{"email", "password", "totpSecret"?, ...}]}, checked field by field.
export function parseFixture(text: string): AccountOptions[] {
  const value: unknown = JSON.parse(text);
  const accounts = (value as { accounts?: unknown } | null)?.accounts;
  if (!Array.isArray(accounts)) throw new Error("fixture: expected an object with an accounts list");
  return accounts.map((account: unknown, index) => {
    if (typeof account !== "object" || account === null) throw new Error(`fixture: account ${index} is not an object`);
    for (const [key, field] of Object.entries(account)) {
      const want = Object.hasOwn(ACCOUNT_FIELDS, key) ? ACCOUNT_FIELDS[key as keyof AccountOptions] : undefined;
      if (want === undefined) throw new Error(`fixture: account ${index} has an unknown field ${key}`);
      if (typeof field !== want) throw new Error(`fixture: account ${index} field ${key} must be a ${want}`);
    }
    const wanted = account as AccountOptions;
    if (wanted.email === undefined || wanted.password === undefined) throw new Error(`fixture: account ${index} needs email and password`);
    return wanted;
  });
}

async function main(): Promise<void> {
  const args = parseArguments(process.argv.slice(2));
  const wantedAccounts = args.fixture === undefined ? [] : parseFixture(readFileSync(args.fixture, "utf8"));
  const service = await startStandIn({ port: args.port });
  for (const wanted of wantedAccounts) await addAccount(service, wanted);
  process.stdout.write(`listening ${service.origin}\n`);
  const stop = async (): Promise<void> => {
    const findings = service.scanCanaries();
    const internal = service.internalErrors();
    await service.close();
    for (const f of findings) process.stderr.write(`canary ${f.label} found in ${f.request} (${f.where})\n`);
    for (const e of internal) process.stderr.write(`stand-in fault on ${e.method} ${e.url}: ${e.error}\n`);
    process.exit(findings.length > 0 ? 3 : internal.length > 0 ? 4 : 0);
  };
  process.once("SIGTERM", () => void stop());
  process.once("SIGINT", () => void stop());
}

main().catch((error: unknown) => {
  process.stderr.write(`stand-in: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(2);
});
