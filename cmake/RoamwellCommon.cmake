# The flags every target of the project shares.
add_library(roamwell_common INTERFACE)
target_compile_features(roamwell_common INTERFACE cxx_std_20)
target_compile_definitions(roamwell_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  QT_NO_KEYWORDS)
target_compile_options(roamwell_common INTERFACE -Wall -Wextra -pedantic)
target_include_directories(roamwell_common INTERFACE ${PROJECT_SOURCE_DIR})

# roamwell_add_qtest(<name> SOURCES <files...> LIBS <targets...>)
# One QtTest executable registered with CTest, run offscreen with a pinned zone and locale.
function(roamwell_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE roamwell_common Qt6::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  # Each test gets a home folder of its own in the build tree, so nothing it or Qt writes
  # (settings, file dialog history, caches) lands in the real home of whoever runs the tests.
  set(home ${PROJECT_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=America/New_York;LANG=en_US.UTF-8;LC_ALL=C.UTF-8;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache")
endfunction()
