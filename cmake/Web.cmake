# The browser build: the engine core, the game and the web backend and host, linked
# against SQLite, jansson and pugixml built for the browser by scripts/build-web.sh.
set(MOLARIX_WEB_DEPS "" CACHE PATH "Prefix of the libraries built for the browser")
set(MOLARIX_WEB_CONTENT "" CACHE PATH "The content folder of a native build")
set(MOLARIX_WEB_OUT "${CMAKE_BINARY_DIR}/web" CACHE PATH "Where the site is written")
if(NOT MOLARIX_WEB_DEPS OR NOT MOLARIX_WEB_CONTENT)
  message(FATAL_ERROR "The browser build is made by scripts/build-web.sh")
endif()

function(molarix_web_library target name)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${MOLARIX_WEB_DEPS}/lib/lib${name}.a"
    INTERFACE_INCLUDE_DIRECTORIES "${MOLARIX_WEB_DEPS}/include")
endfunction()
# The same target names as the native build's, so the game's own CMake files serve.
molarix_web_library(SQLite::SQLite3 sqlite3)
molarix_web_library(PkgConfig::JANSSON jansson)
molarix_web_library(pugixml::pugixml pugixml)

# The engine core; the web backend brings the HTTP client's fetch transport.
file(GLOB MX_CORE_SOURCES CONFIGURE_DEPENDS engine/core/*.cpp engine/services/*.cpp)
file(GLOB MX_WEB_SOURCES CONFIGURE_DEPENDS engine/backend/web/*.cpp)
add_library(mx_engine STATIC ${MX_CORE_SOURCES} ${MX_WEB_SOURCES})
target_include_directories(mx_engine PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(mx_engine SYSTEM PRIVATE /usr/include/stb)
target_link_libraries(mx_engine PUBLIC pugixml::pugixml SQLite::SQLite3 PkgConfig::JANSSON)

add_subdirectory(game)
add_subdirectory(hosts/web)
add_subdirectory(tests/webhttp)
