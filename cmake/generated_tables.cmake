# Tables written when diarygen is built, by a Python script of cmake/ on the build machine, into
# one .inc file that the target's sources include.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Writes build/generated/<table> with cmake/<script> and gives it to target.
function(add_generated_table target table script comment)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  set(output ${dir}/${table})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/${script} ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/${script}
    COMMENT "${comment}")
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()

# The code page 932 tables of text/codec.cpp, from glibc iconv "CP932" on the build machine
# (make_cp932_tables.py), so that a cross build converts as glibc does too.
function(add_cp932_tables target)
  add_generated_table(${target} cp932_tables.inc make_cp932_tables.py
                      "Writing the code page 932 tables from iconv")
endfunction()

# The table of HTML's named character references that the feed's texts are read with
# (src/site/feed_text.cpp), from Python's html.entities (make_html_entities.py), the list of the
# HTML standard.
function(add_html_entities target)
  add_generated_table(${target} html_entities.inc make_html_entities.py
                      "Writing the table of HTML's named character references")
endfunction()
