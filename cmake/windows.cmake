# The Windows build, included by CMakeLists.txt for a cross build with
# cmake/mingw-w64-x86_64.cmake. host/ has POSIX sources alone so far, so only the code that
# includes nothing of it is built: text/, template/ and the parser of config/ (config_file.cpp
# reads config.txt through host/), each linked to text/, the one layer below them it includes,
# with their unit tests, which ctest runs under Wine.
set(DIARYGEN_WINDOWS_LAYERS text config template)

foreach(layer IN LISTS DIARYGEN_WINDOWS_LAYERS)
  file(GLOB layer_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp)
  list(FILTER layer_sources EXCLUDE REGEX "(_test|/config_file)\\.cpp$")
  add_library(dg_${layer} STATIC ${layer_sources})
  target_include_directories(dg_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(NOT layer STREQUAL text)
    target_link_libraries(dg_${layer} PUBLIC dg_text)
  endif()
endforeach()
add_cp932_tables(dg_text)
target_link_libraries(dg_template PUBLIC Boost::headers)

if(GTest_FOUND)
  enable_testing()
  include(GoogleTest)
  foreach(layer IN LISTS DIARYGEN_WINDOWS_LAYERS)
    file(GLOB layer_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*_test.cpp)
    add_executable(${layer}_tests ${layer_tests})
    target_link_libraries(${layer}_tests PRIVATE dg_${layer} GTest::gtest GTest::gtest_main)
    # Listing the tests starts Wine, which makes its prefix on the first run.
    gtest_discover_tests(${layer}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  endforeach()
endif()
