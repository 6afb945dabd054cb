# The table of HTML's named character references that the feed's texts are read with
# (src/site/feed_text.cpp), written when diarygen is built from Python's html.entities
# (make_html_entities.py), the list of the HTML standard.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(add_html_entities target)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  set(table ${dir}/html_entities.inc)
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/make_html_entities.py ${table}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make_html_entities.py
    COMMENT "Writing the table of HTML's named character references")
  target_sources(${target} PRIVATE ${table})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
