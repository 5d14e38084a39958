/*
 * Takes one named argument out of a command call and checks its JSON type, passing the value on or
 * failing with a text that names the command and the key. take_argument finds the value, check
 * judges it, and argument_failure wraps the reason, so the texts in check need not know whose
 * argument they describe.
 */
#include "commands/arguments.hpp"

namespace corvanith::dispatch {

namespace {

// What the JSON reader saw instead, in its own words ("number", "null", "array", ...).
std::string got(const Json& value) { return std::string(", got ") + value.type_name(); }

Result<Json> check(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::text:
      if (!value.is_string()) return fail("expected a string" + got(value));
      return value;
    case ArgType::text_list:
      if (!value.is_array()) return fail("expected a list of strings" + got(value));
      // The first wrong element ends the check, and its index counts from zero: ["a", 3] fails
      // with "element 1 is number".
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_string()) {
          return fail("expected a list of strings, element " + std::to_string(i) + " is " + value[i].type_name());
        }
      }
      return value;
    case ArgType::object:
      if (!value.is_object()) return fail("expected an object" + got(value));
      return value;
    case ArgType::u64:
      // The reader keeps a whole number written without fraction or exponent as an integer;
      // 1500.0, 1e3 and anything past 2^64-1 arrive as floating-point numbers.
      if (value.is_number_unsigned()) return value;
      // A non-negative integer held in signed form is rebuilt as unsigned, so a u64 argument comes
      // out unsigned whichever way it was stored: 5 passes, -1 fails.
      if (value.is_number_integer()) {
        if (value.get<std::int64_t>() < 0) return fail("expected an unsigned 64-bit integer, got a negative number");
        return Json(value.get<std::uint64_t>());
      }
      if (value.is_number_float()) {
        return fail("expected an unsigned 64-bit integer, got a number with a fraction or an exponent, or too large");
      }
      return fail("expected an unsigned 64-bit integer" + got(value));
    case ArgType::boolean:
      if (!value.is_boolean()) return fail("expected a boolean" + got(value));
      return value;
    case ArgType::any:
      return value;
  }
  // Reached only when type holds a value outside the enumerators.
  return fail("unknown argument type");
}

}  // namespace

std::string_view arg_type_name(ArgType type) {
  switch (type) {
    case ArgType::text: return "string";
    case ArgType::text_list: return "string[]";
    case ArgType::object: return "object";
    case ArgType::u64: return "u64";
    case ArgType::boolean: return "boolean";
    case ArgType::any: return "any";
  }
  return "";
}

std::string argument_failure(std::string_view command, std::string_view key, std::string_view reason) {
  return "argument " + std::string(key) + " of command " + std::string(command) + ": " + std::string(reason);
}

std::string state_not_managed(std::string_view command, std::string_view key) {
  return "state " + std::string(key) + " of command " + std::string(command) + " is not managed";
}

Result<Json> take_argument(const shell::CommandCall& call, std::string_view command, std::string_view key,
                           ArgType type) {
  // A call with a body is refused even if its args hold the key.
  if (call.body || !call.args.is_object()) {
    return fail(argument_failure(command, key, "the call carried no JSON arguments"));
  }
  const auto found = call.args.find(std::string(key));
  // Only an absent key is "missing"; a key present with null goes on to check, which refuses null
  // for every type but any.
  if (found == call.args.end()) return fail(argument_failure(command, key, "missing"));
  auto checked = check(*found, type);
  if (!checked) return fail(argument_failure(command, key, checked.error()));
  return checked;
}

}  // namespace corvanith::dispatch
