# The Windows build, included by CMakeLists.txt for a cross build with
# cmake/mingw-w64-x86_64.cmake, after every layer but server/ and diarygen.exe: the unit tests,
# which ctest runs under Wine. The end-to-end tests run the exe from a native build
# (scripts/test-windows.sh).
#
# The unit tests that need what POSIX systems alone have are built for Linux only: a time zone
# set for the process by TZ and tzset (Windows reads its zone once, from the system), a child
# process under a file size limit (fork, setrlimit), a lowered limit on descriptors, FIFOs,
# symbolic links and permission bits, a shell for the editor, the server's files. The page tests
# of site/ set the zone by TZ too.
set(posix_unit_tests
    entries/category_registry entries/entry_collection entries/entry_parser entries/entry_source
    entries/entry_time fs/folders host/editor host/file_replace host/file_system
    host/job_threads_posix host/local_time host/served_file host/text_file)
list(TRANSFORM posix_unit_tests PREPEND ${PROJECT_SOURCE_DIR}/src/)
list(TRANSFORM posix_unit_tests APPEND _test.cpp)
file(GLOB site_tests ${PROJECT_SOURCE_DIR}/src/site/*_test.cpp)
list(APPEND posix_unit_tests ${site_tests})

if(DIARYGEN_TESTS AND GTest_FOUND)
  include(GoogleTest)
  foreach(layer IN LISTS DIARYGEN_LAYERS)
    file(GLOB layer_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*_test.cpp)
    list(REMOVE_ITEM layer_tests ${posix_unit_tests})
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
