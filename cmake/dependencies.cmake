# The libraries diarygen builds on, for both platforms from the same Debian packages:
# Boost.Regex (header-only from Boost 1.77 on: nothing of Boost is linked) and CLI11 (header-only)
# from libboost1.81-dev and libcli11-dev, GoogleTest for the tests. On Linux they are found as
# installed. A cross build for Windows takes the same headers from the build machine's
# /usr/include, through a folder that holds them alone (the rest of /usr/include is glibc's), and
# builds GoogleTest with the cross compiler from the source of Debian's googletest package.
# The server's Asio and Beast are Boost headers too. The hash of the pages written is xxhash's
# (libxxhash-dev), used inline from its one header on both platforms.

if(NOT CMAKE_CROSSCOMPILING)
  find_package(Boost 1.81 REQUIRED)
  find_package(CLI11 2.1 REQUIRED)
  find_package(Threads REQUIRED)
  find_path(XXHASH_INCLUDE_DIR xxhash.h REQUIRED)
  add_library(xxhash::headers INTERFACE IMPORTED)
  set_target_properties(xxhash::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                   ${XXHASH_INCLUDE_DIR})
  find_package(GTest)
  return()
endif()

set(DIARYGEN_BUILD_MACHINE_INCLUDE /usr/include)
set(header_only_dir ${CMAKE_BINARY_DIR}/header-only)

# Links header_only_dir/<folder> to the build machine's folder of a header-only library and
# gives the version that version_define holds in version_header.
function(stage_header_only folder version_header version_define out_version)
  set(source ${DIARYGEN_BUILD_MACHINE_INCLUDE}/${folder})
  if(NOT EXISTS ${source}/${version_header})
    message(FATAL_ERROR "${source}/${version_header} is missing (scripts/install-deps.sh windows)")
  endif()
  file(STRINGS ${source}/${version_header} line REGEX "#define ${version_define} ")
  string(REGEX REPLACE ".*#define ${version_define} \"?([0-9._]+)\"?.*" "\\1" version "${line}")
  file(MAKE_DIRECTORY ${header_only_dir})
  file(CREATE_LINK ${source} ${header_only_dir}/${folder} SYMBOLIC)
  set(${out_version} ${version} PARENT_SCOPE)
endfunction()

stage_header_only(boost version.hpp BOOST_VERSION boost_version)
math(EXPR boost_minor "${boost_version} / 100 % 1000")
if(boost_version LESS 108100)
  message(FATAL_ERROR "Boost 1.81 or later is needed, /usr/include has 1.${boost_minor}")
endif()
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${header_only_dir})

stage_header_only(CLI Version.hpp CLI11_VERSION cli11_version)
if(cli11_version VERSION_LESS 2.1)
  message(FATAL_ERROR "CLI11 2.1 or later is needed, /usr/include has ${cli11_version}")
endif()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${header_only_dir})

set(xxhash_header ${DIARYGEN_BUILD_MACHINE_INCLUDE}/xxhash.h)
if(NOT EXISTS ${xxhash_header})
  message(FATAL_ERROR "${xxhash_header} is missing (scripts/install-deps.sh windows)")
endif()
file(CREATE_LINK ${xxhash_header} ${header_only_dir}/xxhash.h SYMBOLIC)
add_library(xxhash::headers INTERFACE IMPORTED)
set_target_properties(xxhash::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${header_only_dir})

find_package(Threads REQUIRED)

set(googletest_source /usr/src/googletest)
if(EXISTS ${googletest_source}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(GTest_FOUND TRUE)
endif()
