# Writes the page player's script files, one after another, and its style sheet into a C++
# source as zero-terminated byte arrays PLAYER_SCRIPT and PLAYER_STYLE.
# cmake -DOUTPUT=file.cpp -DSOURCE_DIR=dir -DSCRIPTS=a.js,b.js -DSTYLE=s.css -P embed_player.cmake
function(append_bytes variable path)
  file(READ ${SOURCE_DIR}/${path} text)
  # the page holds them inside its own script and style elements, which this would end
  string(TOLOWER "${text}" folded)
  if(folded MATCHES "</(script|style)")
    message(FATAL_ERROR "${path} holds an end tag of the element the page keeps it in")
  endif()
  file(READ ${SOURCE_DIR}/${path} hex HEX)
  # plain ASCII, so that every byte fits a char
  if(hex MATCHES "^(..)*[89a-f].")
    message(FATAL_ERROR "${path} holds a byte beyond ASCII")
  endif()
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  set(${variable} "${${variable}}${bytes}\n" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" SCRIPTS "${SCRIPTS}")
set(script "")
foreach(path ${SCRIPTS})
  append_bytes(script ${path})
endforeach()
set(style "")
append_bytes(style ${STYLE})
file(WRITE ${OUTPUT}.new "// Written by the build from src/export/player; do not edit.\n"
  "extern const char PLAYER_SCRIPT[];\nextern const char PLAYER_STYLE[];\n"
  "const char PLAYER_SCRIPT[] = {\n${script}0};\n"
  "const char PLAYER_STYLE[] = {\n${style}0};\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
