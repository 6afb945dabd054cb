# The Windows build, included by CMakeLists.txt for a cross build with
# cmake/mingw-w64-x86_64.cmake, after every layer but server/ and diarygen.exe: the unit tests,
# which ctest runs under Wine. The end-to-end tests run the exe from a native build
# (scripts/test-windows.sh).
if(GTest_FOUND)
  include(GoogleTest)
  foreach(layer IN LISTS DIARYGEN_LAYERS)
    file(GLOB layer_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*_test.cpp)
    # Tests of POSIX calls alone: their Windows counterparts are the _win32 tests.
    list(FILTER layer_tests EXCLUDE REGEX "_posix_test\\.cpp$")
    if(layer_tests)
      add_executable(${layer}_tests ${layer_tests})
      target_link_libraries(${layer}_tests PRIVATE dg_${layer} dg_test_support GTest::gtest
                                                   GTest::gtest_main)
      # Listing the tests starts Wine, which makes its prefix on the first run.
      gtest_discover_tests(${layer}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                           PROPERTIES LABELS unit)
    endif()
  endforeach()
  target_link_libraries(template_tests PRIVATE Boost::headers)
endif()
