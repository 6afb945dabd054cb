# Writes OUTPUT, a C++ source that defines skeleton_parts() (driver/skeleton.h): the FILES of the
# folder SKELETON with their bytes, then the empty FOLDERS, in the order given (lists separated
# by commas). Run with cmake -P by skeleton.cmake.
string(REPLACE "," ";" files "${FILES}")
string(REPLACE "," ";" folders "${FOLDERS}")

set(parts "")
foreach(file IN LISTS files)
  file(READ ${SKELETON}/${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Every byte as \xNN, 32 bytes a line (g marks a line's end, as it is no hex digit): each
  # escape ends at the next backslash or quote.
  string(REGEX REPLACE "(................................................................)" "\\1g"
                       escaped "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${escaped}")
  string(REPLACE "g" "\"\n     \"" escaped "${escaped}")
  string(APPEND parts "    {\"${file}\", false,\n     std::string_view(\"${escaped}\",\n"
                      "                      ${size})},\n")
endforeach()
foreach(folder IN LISTS folders)
  string(APPEND parts "    {\"${folder}\", true, std::string_view()},\n")
endforeach()

file(WRITE ${OUTPUT}
     "// Written by cmake/embed_skeleton.cmake from skeleton/ when diarygen is built.\n"
     "#include \"driver/skeleton.h\"\n\n"
     "namespace diarygen {\n\n"
     "const std::vector<skeleton_part>& skeleton_parts() {\n"
     "  static const std::vector<skeleton_part> parts = {\n"
     "${parts}"
     "  };\n"
     "  return parts;\n"
     "}\n\n"
     "}  // namespace diarygen\n")
