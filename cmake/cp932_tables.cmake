# The code page 932 tables of text/codec.cpp, written when diarygen is built from glibc iconv
# "CP932" on the build machine (make_cp932_tables.py), so that a cross build converts as glibc
# does too.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(add_cp932_tables target)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  set(tables ${dir}/cp932_tables.inc)
  add_custom_command(
    OUTPUT ${tables}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/make_cp932_tables.py ${tables}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make_cp932_tables.py
    COMMENT "Writing the code page 932 tables from iconv")
  target_sources(${target} PRIVATE ${tables})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
