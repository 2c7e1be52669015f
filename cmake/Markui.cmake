# Helpers shared by every folder's CMakeLists.txt.

include(${CMAKE_CURRENT_LIST_DIR}/MarkuiPackage.cmake)

# markui_add_folders([folder...]): adds each named subfolder of the current folder, in the order
# given (the layers bottom up); with no names, every subfolder that has a CMakeLists.txt, in name
# order (the test, benchmark and fuzzer folders, beside their shared support folders).
function(markui_add_folders)
  set(folders ${ARGN})
  if(NOT folders)
    file(GLOB lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    list(TRANSFORM lists REPLACE "/CMakeLists.txt$" "" OUTPUT_VARIABLE folders)
    list(SORT folders)
  endif()
  foreach(folder ${folders})
    add_subdirectory(${folder})
  endforeach()
endfunction()

# markui_add_library(NAME [DEPS target...]): a library of every .cpp in the current folder
# (recursively), with the repository root on the include path, so headers are included as
# "platform/windows/Wnd.h", "core/IniFile.h", ... Libraries of the package are static or shared
# as BUILD_SHARED_LIBS says and install with their headers (cmake/MarkuiPackage.cmake); the
# others (console/, app/) are static parts of the programs.
function(markui_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  markui_package_component(component)
  if(sources)
    if(component)
      add_library(${name} ${sources})
    else()
      add_library(${name} STATIC ${sources})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    # Headers only, so far.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
  markui_include_root(${name})
  if(component)
    markui_package_library(${name} ${component} HEADERS)
    # The windows construct the host dialogs, which the host implements: its implementation
    # comes after every window library on a host's link line (MarkuiPackage.cmake).
    if(NOT component STREQUAL "sim" AND ("markui_host" IN_LIST ARG_DEPS OR "markui_res" IN_LIST ARG_DEPS))
      target_link_libraries(${name} INTERFACE markui_host_dialogs)
    endif()
  endif()
endfunction()

# markui_include_root(TARGET): headers are included from the repository root in the build
# tree and from include/markui/ in an install.
function(markui_include_root name)
  get_target_property(type ${name} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/markui>)
endfunction()

# markui_link_whole(NAME LIBRARY): an interface target NAME that links LIBRARY whole, for a
# library whose objects register themselves from static initialisers (controls, resources):
# a static archive is linked whole, a shared library registers when it is loaded.
function(markui_link_whole name library)
  add_library(${name} INTERFACE)
  if(BUILD_SHARED_LIBS)
    target_link_libraries(${name} INTERFACE ${library})
  else()
    # The export keeps a feature's library name as written: the installed name is given.
    string(REGEX REPLACE "^markui_" "markui::" installed ${library})
    target_link_libraries(${name} INTERFACE
                          "$<BUILD_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>>"
                          "$<INSTALL_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,${installed}>>")
  endif()
  markui_package_component(component)
  if(component)
    markui_package_library(${name} ${component})
    set_property(GLOBAL APPEND PROPERTY MARKUI_PACKAGE_WHOLE ${library})
  endif()
endfunction()

# markui_add_tests(NAME [DEPS target...]): one GoogleTest executable of every .cpp in the current
# folder, its tests registered with CTest one by one.
function(markui_add_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE MARKUI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# markui_add_bench(NAME [DEPS target...]): one Google Benchmark executable of every .cpp here.
function(markui_add_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()

# markui_add_fuzzer(NAME SOURCE [CORPUS dir...] [DEPS target...]): a libFuzzer target, run
# briefly by CTest (label "fuzz"). The suite's run uses a fixed seed and a bounded number of
# inputs, so it is the same run every time (a slow machine stops early on the same path); fuzz
# for real by running the binary without them (fuzz/README.md). CORPUS folders are read-only
# seeds: what the run finds goes to a folder in the build tree, listed first.
function(markui_add_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "CORPUS;DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set(corpus)
  if(ARG_CORPUS)
    set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${found})
    set(corpus ${found} ${ARG_CORPUS})
  endif()
  add_test(NAME fuzz.${name}
           COMMAND ${name} -seed=1 -runs=40000 -max_total_time=25 -rss_limit_mb=2048 ${corpus})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()
