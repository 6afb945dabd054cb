# The files of a new site, which diarygen init writes, embedded in the program when it is built
# (embed_skeleton.cmake writes them into a C++ source), so that the program needs nothing beside
# it. The files are listed here, not globbed, so that pages a build of skeleton/ itself left in
# skeleton/out/ are never embedded; a change to one of them rebuilds the source.
set(DIARYGEN_SKELETON_FILES config.txt entry.html archive.html header.html rss.rdf in/welcome.txt
                            out/style.css)
# The folders that stay empty; each holds a .gitkeep in skeleton/, which is not embedded.
set(DIARYGEN_SKELETON_FOLDERS out/category out/month)

function(add_skeleton_files target)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  set(source ${dir}/skeleton_files.cpp)
  set(inputs "")
  foreach(file IN LISTS DIARYGEN_SKELETON_FILES)
    list(APPEND inputs ${PROJECT_SOURCE_DIR}/skeleton/${file})
  endforeach()
  string(REPLACE ";" "," files "${DIARYGEN_SKELETON_FILES}")
  string(REPLACE ";" "," folders "${DIARYGEN_SKELETON_FOLDERS}")
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DSKELETON=${PROJECT_SOURCE_DIR}/skeleton -DOUTPUT=${source}
            -DFILES=${files} -DFOLDERS=${folders} -P ${PROJECT_SOURCE_DIR}/cmake/embed_skeleton.cmake
    DEPENDS ${inputs} ${PROJECT_SOURCE_DIR}/cmake/embed_skeleton.cmake
            ${PROJECT_SOURCE_DIR}/cmake/skeleton.cmake
    COMMENT "Embedding the new site's files of skeleton/")
  target_sources(${target} PRIVATE ${source})
endfunction()
