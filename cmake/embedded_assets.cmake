# Compiles the built pages (web/dist, written by `npm run build`) into the program: a generated C++
# table of Brotli-compressed files with the SHA-256 hashes of the script bundles. Nothing of the
# front end is read from disk at run time.
set(CORVANITH_WEB_DIST ${CMAKE_SOURCE_DIR}/web/dist)
if(NOT EXISTS ${CORVANITH_WEB_DIST}/index.html)
  message(FATAL_ERROR "web/dist is missing: build the pages first (npm run build, or tools/build-all.sh)")
endif()

find_program(CORVANITH_NODE node REQUIRED)
file(GLOB_RECURSE CORVANITH_WEB_FILES CONFIGURE_DEPENDS ${CORVANITH_WEB_DIST}/*)
set(CORVANITH_EMBEDDED_ASSETS ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)

add_custom_command(
  OUTPUT ${CORVANITH_EMBEDDED_ASSETS}
  COMMAND ${CORVANITH_NODE} ${CMAKE_SOURCE_DIR}/cmake/embed-assets.mjs ${CORVANITH_WEB_DIST} ${CORVANITH_EMBEDDED_ASSETS}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/embed-assets.mjs ${CORVANITH_WEB_FILES}
  COMMENT "Embedding the built pages"
  VERBATIM)

list(APPEND CORVANITH_GENERATED_SOURCES ${CORVANITH_EMBEDDED_ASSETS})
