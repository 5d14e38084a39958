#!/usr/bin/env node
// Generates the two tables of the shell's commands from config/commands.json, the one list:
//   --cpp <file>  the native rows (command_list.hpp: ids, specs, permission grants)
//   --ts <file>   the pages' table (default web/shell/generated/command-table.ts)
// Run by the native build, by the page build and before the page type-check and tests.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
export const commandListPath = join(root, "config", "commands.json");
export const defaultTsOutput = join(root, "web", "shell", "generated", "command-table.ts");

const argTypes = { string: "text", "string[]": "text_list", object: "object", u64: "u64", boolean: "boolean", any: "any" };
const states = ["store", "clipboard", "previous", "saved", "waiting"];
const runs = { main: "main_thread", task: "task", blocking: "blocking_pool" };
const answers = ["json", "bytes"];

function refuse(where, what) {
  throw new Error(`config/commands.json: ${where}: ${what}`);
}

export function readCommandList(path = commandListPath) {
  return checkCommandList(JSON.parse(readFileSync(path, "utf8")));
}

// The list's commands, checked so that a mistake stops the build with a clear line instead of
// giving a bad table.
export function checkCommandList(list) {
  if (!Array.isArray(list?.commands) || list.commands.length === 0) refuse("commands", "expected a non-empty list");
  const seen = new Set();
  for (const [index, command] of list.commands.entries()) {
    const where = `command ${index}`;
    if (typeof command?.name !== "string" || !/^[a-z][a-z0-9_]*$/.test(command.name)) {
      refuse(where, "name must be lower snake_case");
    }
    if (seen.has(command.name)) refuse(command.name, "named twice");
    seen.add(command.name);
    if (command.body !== undefined && command.body !== "raw") refuse(command.name, 'body must be "raw" when given');
    if (command.body === "raw") {
      if (command.args !== undefined) refuse(command.name, "a raw body takes no JSON arguments");
      if (!Array.isArray(command.headers) || !command.headers.every((h) => typeof h === "string" && /^[a-z0-9-]+$/.test(h))) {
        refuse(command.name, "headers must be a list of lower-case header names");
      }
    } else {
      if (command.headers !== undefined) refuse(command.name, "headers need a raw body");
      if (!Array.isArray(command.args)) refuse(command.name, "args must be a list");
      const keys = new Set();
      for (const arg of command.args) {
        if (typeof arg?.key !== "string" || !/^[A-Za-z][A-Za-z0-9]*$/.test(arg.key)) refuse(command.name, "bad argument key");
        if (keys.has(arg.key)) refuse(command.name, `argument ${arg.key} listed twice`);
        keys.add(arg.key);
        if (!Object.hasOwn(argTypes, arg.type)) refuse(command.name, `argument ${arg.key} has unknown type ${arg.type}`);
      }
    }
    if (command.state !== null && !states.includes(command.state)) refuse(command.name, `unknown state ${command.state}`);
    if (!Object.hasOwn(runs, command.runs)) refuse(command.name, `unknown runs ${command.runs}`);
    if (!answers.includes(command.answer)) refuse(command.name, `unknown answer ${command.answer}`);
    if (command.body === "raw" && command.answer !== "json") refuse(command.name, "a raw-body command answers json");
  }
  return list.commands;
}

const quoted = (text) => JSON.stringify(text);
const permissionOf = (name) => `allow-${name.replaceAll("_", "-")}`;

export function cppTable(commands) {
  const lines = [
    "#pragma once",
    "// Generated from config/commands.json by tools/generate-commands.mjs; edit the list, not this file.",
    "#include <array>",
    "#include <string_view>",
    "",
    '#include "command_spec.hpp"',
    '#include "permission_grant.hpp"',
    "",
    "namespace corvanith::config {",
    "",
    `enum class CommandId : std::uint8_t { ${commands.map((c) => c.name).join(", ")} };`,
    "",
    "namespace command_rows {",
  ];
  for (const c of commands) {
    if (c.args?.length) {
      const args = c.args.map((a) => `{${quoted(a.key)}, ArgType::${argTypes[a.type]}}`).join(", ");
      lines.push(`inline constexpr ArgSpec ${c.name}_args[] = {${args}};`);
    }
    if (c.headers?.length) {
      lines.push(`inline constexpr std::string_view ${c.name}_headers[] = {${c.headers.map(quoted).join(", ")}};`);
    }
  }
  lines.push("}  // namespace command_rows", "");
  lines.push(`inline constexpr std::array<CommandSpec, ${commands.length}> command_list{{`);
  for (const c of commands) {
    const fields = [`.id = CommandId::${c.name}`, `.name = ${quoted(c.name)}`];
    if (c.args?.length) fields.push(`.args = command_rows::${c.name}_args`);
    if (c.body === "raw") fields.push(".raw_body = true");
    if (c.headers?.length) fields.push(`.headers = command_rows::${c.name}_headers`);
    fields.push(`.state = StateKey::${c.state ?? "none"}`);
    fields.push(`.runs = Runs::${runs[c.runs]}`);
    fields.push(`.answer = AnswerForm::${c.answer}`);
    fields.push(`.permission = ${quoted(permissionOf(c.name))}`);
    lines.push(`    {${fields.join(", ")}},`);
  }
  lines.push("}};", "");
  lines.push("// Every command is the main window's alone.");
  lines.push(`inline constexpr std::array<PermissionGrant, ${commands.length}> command_grants{{`);
  for (const c of commands) lines.push(`    {${quoted(permissionOf(c.name))}, true, false},`);
  lines.push("}};", "", "}  // namespace corvanith::config", "");
  return lines.join("\n");
}

export function tsTable(commands) {
  const lines = [
    "// Generated from config/commands.json by tools/generate-commands.mjs; edit the list, not this file.",
    "",
    "/** The commands in the order of the shared list: JSON arguments by key and type, or a raw body's headers. */",
    "export const commandTable = {",
  ];
  for (const c of commands) {
    const shape =
      c.body === "raw"
        ? `headers: [${c.headers.map(quoted).join(", ")}]`
        : `args: {${c.args.length ? ` ${c.args.map((a) => `${a.key}: ${quoted(a.type)}`).join(", ")} ` : ""}}`;
    lines.push(`  ${c.name}: { ${shape}, answer: ${quoted(c.answer)} },`);
  }
  lines.push("} as const;", "");
  return lines.join("\n");
}

// Writes only when the text changed, so builds that depend on the file do not redo their work.
function writeIfChanged(path, text) {
  let current = null;
  try {
    current = readFileSync(path, "utf8");
  } catch {}
  if (current === text) return;
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

export function writeTsTable(path = defaultTsOutput) {
  writeIfChanged(path, tsTable(readCommandList()));
}

export function writeCppTable(path) {
  writeIfChanged(path, cppTable(readCommandList()));
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const args = process.argv.slice(2);
  try {
    if (args.length === 0) writeTsTable();
    for (let i = 0; i < args.length; i += 2) {
      if (args[i] === "--cpp" && args[i + 1]) writeCppTable(args[i + 1]);
      else if (args[i] === "--ts") writeTsTable(args[i + 1] ?? defaultTsOutput);
      else throw new Error(`usage: generate-commands.mjs [--cpp <file>] [--ts <file>]`);
    }
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}
