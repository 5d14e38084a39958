#pragma once
// Finding the companion office program Plumewick: CORVANITH_OFFICE when it names an existing
// file, else "office.exe" inside an entry of the "Programs" folder of the local application-data
// base folder. Nothing is cached, so an install is seen by the next call.
#include <filesystem>
#include <optional>

#include "documents/command_io.hpp"
#include "platform/environment.hpp"

namespace corvanith::documents {

std::optional<std::filesystem::path> find_office_exe(const platform::Environment& env);

// The command: JSON true when the office program is found, else false. Never fails.
CommandAnswer plumewick_available(const platform::Environment& env);

}  // namespace corvanith::documents
