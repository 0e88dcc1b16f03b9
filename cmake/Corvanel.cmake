# Build helpers shared by every folder of the project.

set(CORVANEL_SUITE_DIR  ${CMAKE_BINARY_DIR}/suite)    # stand-ins of the suite's own libraries
set(CORVANEL_MODULE_DIR ${CMAKE_BINARY_DIR}/module)   # Corvanel.dll
set(CORVANEL_DELAY_DIR  ${CMAKE_BINARY_DIR}/delay)    # delay-import libraries of the suite DLLs
set(CORVANEL_WINE_DIR   ${CMAKE_BINARY_DIR}/wine)     # Wine prefixes of the test run
file(MAKE_DIRECTORY ${CORVANEL_DELAY_DIR})

# A suite library: its own DLL, plus a delay-import library so that callers bind it at the first
# call, as the suite's libraries are bound (a missing DLL or entry then raises 0xC06D007E/7F there).
#   corvanel_suite_library(<name> [OUTPUT_DIR dir] SOURCES ...)
function(corvanel_suite_library name)
  cmake_parse_arguments(S "" "OUTPUT_DIR;DLL_NAME" "SOURCES" ${ARGN})
  if(NOT S_OUTPUT_DIR)
    set(S_OUTPUT_DIR ${CORVANEL_SUITE_DIR})
  endif()
  if(NOT S_DLL_NAME)
    set(S_DLL_NAME ${name})
  endif()
  add_library(${name} SHARED ${S_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${S_DLL_NAME}
    RUNTIME_OUTPUT_DIRECTORY ${S_OUTPUT_DIR})
  set(def ${CORVANEL_DELAY_DIR}/${name}.def)
  set(lib ${CORVANEL_DELAY_DIR}/lib${name}_delay.a)
  target_link_options(${name} PRIVATE "-Wl,--output-def,${def}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${S_DLL_NAME}.dll --output-delaylib ${lib}
    BYPRODUCTS ${lib}
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY CORVANEL_INSTALLED_TARGETS ${name})
endfunction()

# Links <target> against suite libraries through their delay-import libraries.
function(corvanel_link_delayed target scope)
  foreach(lib ${ARGN})
    target_link_libraries(${target} ${scope} ${CORVANEL_DELAY_DIR}/lib${lib}_delay.a)
    add_dependencies(${target} ${lib})
  endforeach()
endfunction()

# A GoogleTest program run under Wine; every test case gets a Wine prefix of its own.
#   corvanel_add_gtest(<name> SOURCES ... [LIBS ...] [DEPENDS targets...]
#                      [ENVIRONMENT VAR=value] [ENVIRONMENT_MODIFICATION VAR=op:value])
# One variable per environment option: gtest discovery flattens list values.
function(corvanel_add_gtest name)
  cmake_parse_arguments(T "" "ENVIRONMENT;ENVIRONMENT_MODIFICATION" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE corvanel_test_main ${T_LIBS})
  add_dependencies(${name} wine-prefix ${T_DEPENDS})
  set(environment)
  if(T_ENVIRONMENT)
    list(APPEND environment ENVIRONMENT ${T_ENVIRONMENT})
  endif()
  if(T_ENVIRONMENT_MODIFICATION)
    list(APPEND environment ENVIRONMENT_MODIFICATION ${T_ENVIRONMENT_MODIFICATION})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS wine ${environment})
endfunction()

# A helper program that tests start as a second process.
function(corvanel_add_test_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE corvanel_test_support)
endfunction()
