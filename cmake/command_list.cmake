# Generates the native rows of the command list (ids, specs, permission grants) from
# config/commands.json, the one list the pages' table is generated from as well.
find_program(CORVANITH_NODE node REQUIRED)
set(CORVANITH_COMMAND_LIST ${CMAKE_BINARY_DIR}/generated/command_list.hpp)

add_custom_command(
  OUTPUT ${CORVANITH_COMMAND_LIST}
  COMMAND ${CORVANITH_NODE} ${CMAKE_SOURCE_DIR}/tools/generate-commands.mjs --cpp ${CORVANITH_COMMAND_LIST}
  COMMAND ${CMAKE_COMMAND} -E touch ${CORVANITH_COMMAND_LIST}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/generate-commands.mjs ${CMAKE_SOURCE_DIR}/config/commands.json
  COMMENT "Generating the command list"
  VERBATIM)
add_custom_target(corvanith_command_list DEPENDS ${CORVANITH_COMMAND_LIST})
