# The installed package: libmarkui (platform/, core/, host/, res/ and the window folders) as a
# CMake package "markui" with namespaced targets and as pkg-config data, and the simulated host
# (sim/) as its optional component "sim". docs/host.md says how a host builds against it.
#
#   cmake --install build [--prefix DIR] [--component markui|sim]
#
# Layout (GNUInstallDirs): headers below include/markui/ as they are included ("core/IniFile.h"),
# libraries in lib/, the package in lib/cmake/markui/, markui.pc (and markui-sim.pc, sim) in
# lib/pkgconfig/, the language tables in share/markui/lang/ and the sample station in
# share/markui/sample/ (sim).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(BUILD_SHARED_LIBS "Build the package's libraries shared (default: static)" OFF)

set(MARKUI_PACKAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/markui)
# Folders whose libraries are parts of the programs, not of the package.
set(MARKUI_PROGRAM_FOLDERS console record app tests bench fuzz)

# The windows construct the host dialogs (host/Dlg*.h), which the host implements. A window
# library names this target after itself, so the implementation comes after every window
# library on a host's link line however the host lists them. In the build tree the programs
# and tests use the simulated host's; shared libraries are linked without it, as installed.
add_library(markui_host_dialogs INTERFACE)
target_link_libraries(markui_host_dialogs INTERFACE
                      "$<BUILD_INTERFACE:$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:markui_sim>>")

# markui_package_component(OUT): the install component of the libraries of the current folder:
# "markui", "sim", or empty for the programs' folders.
function(markui_package_component out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${folder}")
  if(top IN_LIST MARKUI_PROGRAM_FOLDERS)
    set(${out} "" PARENT_SCOPE)
  elseif(top STREQUAL "sim")
    set(${out} sim PARENT_SCOPE)
  else()
    set(${out} markui PARENT_SCOPE)
  endif()
endfunction()

# markui_package_library(TARGET COMPONENT [HEADERS]): TARGET joins the package as
# markui::<name without "markui_">; with HEADERS, the headers of its folder install too.
function(markui_package_library name component)
  cmake_parse_arguments(ARG "HEADERS" "" "" ${ARGN})
  string(REGEX REPLACE "^markui_" "" short ${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${short})
  add_library(markui::${short} ALIAS ${name})
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_compile_features(${name} INTERFACE cxx_std_20)
  else()
    target_compile_features(${name} PUBLIC cxx_std_20)
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    # SONAME libmarkui_<name>.so.0.1: a 0.x minor version may change the interface. The
    # libraries find each other next to themselves; each records every library it names as
    # needed (a window library uses res/ only through its static initialisers). What a
    # library exports is in markui.map.
    set_target_properties(${name} PROPERTIES
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
      INSTALL_RPATH "$ORIGIN"
      LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/markui.map)
    target_link_options(${name} PRIVATE "LINKER:--no-as-needed"
                        "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/markui.map")
  endif()
  install(TARGETS ${name} EXPORT markui-${component}-targets COMPONENT ${component}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT ${component}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(ARG_HEADERS)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB_RECURSE headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(header ${headers})
      get_filename_component(dir ${folder}/${header} DIRECTORY)
      install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/markui/${dir}
              COMPONENT ${component})
    endforeach()
  endif()
  set_property(GLOBAL APPEND PROPERTY MARKUI_PACKAGE_${component} ${name})
endfunction()

# The pkg-config link flags of the package's libraries, top layer first (the layers are added
# bottom up, each using only those below it). In a static build the libraries that register
# from static initialisers are linked whole, together at the place of the lowest of them. With
# SIM, the simulated host's libraries come between the windows, which construct its host
# dialogs, and markui_host, which it implements.
function(markui_package_libs out)
  cmake_parse_arguments(ARG "SIM" "" "" ${ARGN})
  get_property(targets GLOBAL PROPERTY MARKUI_PACKAGE_markui)
  get_property(wrapped GLOBAL PROPERTY MARKUI_PACKAGE_WHOLE)
  list(REVERSE targets)
  set(libs)
  set(whole)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    if(ARG_SIM AND target STREQUAL "markui_host")
      get_property(sim GLOBAL PROPERTY MARKUI_PACKAGE_sim)
      foreach(library ${sim})
        list(APPEND libs -l${library})
      endforeach()
    endif()
    if(NOT BUILD_SHARED_LIBS AND target IN_LIST wrapped)
      list(APPEND whole -l${target})
      list(LENGTH whole count)
      list(LENGTH wrapped all)
      if(count EQUAL all)
        list(JOIN whole " " whole)
        list(APPEND libs "-Wl,--push-state,--whole-archive ${whole} -Wl,--pop-state")
      endif()
    else()
      list(APPEND libs -l${target})
    endif()
  endforeach()
  list(JOIN libs " " libs)
  set(${out} "${libs}" PARENT_SCOPE)
endfunction()

# markui_install_package(): after every folder: the umbrella target markui::markui, the export
# files, the package configuration and version files, markui.pc and the data.
function(markui_install_package)
  get_property(targets GLOBAL PROPERTY MARKUI_PACKAGE_markui)
  get_property(wrapped GLOBAL PROPERTY MARKUI_PACKAGE_WHOLE)
  add_library(markui_markui INTERFACE)
  foreach(target ${targets})
    if(NOT target IN_LIST wrapped)
      target_link_libraries(markui_markui INTERFACE ${target})
    endif()
  endforeach()
  markui_package_library(markui_markui markui)
  markui_package_library(markui_host_dialogs markui)

  # Builds what the install needs and nothing else (the package test's sub-builds).
  add_custom_target(markui_package_libs)
  get_property(sim GLOBAL PROPERTY MARKUI_PACKAGE_sim)
  foreach(target ${targets} ${sim})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(markui_package_libs ${target})
    endif()
  endforeach()

  foreach(component markui sim)
    install(EXPORT markui-${component}-targets NAMESPACE markui::
            DESTINATION ${MARKUI_PACKAGE_CMAKE_DIR} COMPONENT ${component})
  endforeach()
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/markui-config.cmake.in
    ${PROJECT_BINARY_DIR}/package/markui-config.cmake
    INSTALL_DESTINATION ${MARKUI_PACKAGE_CMAKE_DIR}
    PATH_VARS CMAKE_INSTALL_DATADIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/markui-config-version.cmake
                                   COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/package/markui-config.cmake
                ${PROJECT_BINARY_DIR}/package/markui-config-version.cmake
          DESTINATION ${MARKUI_PACKAGE_CMAKE_DIR} COMPONENT markui)

  markui_package_libs(MARKUI_PC_LIBS)
  file(RELATIVE_PATH MARKUI_PC_UP /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" MARKUI_PC_UP "${MARKUI_PC_UP}")
  if(BUILD_SHARED_LIBS)
    set(MARKUI_PC_REQUIRES "nlohmann_json")
    set(MARKUI_PC_REQUIRES_PRIVATE "cairo")
    set(MARKUI_PC_LIBS_EXTRA "")
  else()
    set(MARKUI_PC_REQUIRES "nlohmann_json cairo")
    set(MARKUI_PC_REQUIRES_PRIVATE "")
    set(MARKUI_PC_LIBS_EXTRA "-pthread")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/markui.pc.in ${PROJECT_BINARY_DIR}/package/markui.pc
                 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/markui.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT markui)

  # markui-sim.pc: the whole link line of a host built on the simulated host, which needs
  # libsodium besides.
  markui_package_libs(MARKUI_SIM_PC_LIBS SIM)
  if(BUILD_SHARED_LIBS)
    set(MARKUI_SIM_PC_REQUIRES "${MARKUI_PC_REQUIRES}")
    set(MARKUI_SIM_PC_REQUIRES_PRIVATE "${MARKUI_PC_REQUIRES_PRIVATE} libsodium")
  else()
    set(MARKUI_SIM_PC_REQUIRES "${MARKUI_PC_REQUIRES} libsodium")
    set(MARKUI_SIM_PC_REQUIRES_PRIVATE "")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/markui-sim.pc.in
                 ${PROJECT_BINARY_DIR}/package/markui-sim.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/markui-sim.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT sim)

  # The language tables of the windows' texts; the sample station of the simulated host.
  file(GLOB tables ${PROJECT_SOURCE_DIR}/sim/sample/lang/*.txt)
  install(FILES ${tables} DESTINATION ${CMAKE_INSTALL_DATADIR}/markui/lang COMPONENT markui)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/sample/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/markui/sample COMPONENT sim)
endfunction()
