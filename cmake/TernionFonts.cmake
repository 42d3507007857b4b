# The fonts of the staged folder, made when the build is configured (and the glyph
# fonts when it builds):
#   bin/Fonts/            the system fonts folder: Windows face files linked to fontconfig's matches
#   bin/Artwork/Fonts/    the editor's Open Sans faces and the glyph fonts
#   TERNION_STAGE_FONTS   the registry lines of the machine's installed-fonts key and fonts folder
find_program(TERNION_FC_MATCH fc-match REQUIRED)
find_program(TERNION_FC_LIST fc-list REQUIRED)
# fontTools comes from the system's Python.
find_program(TERNION_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TERNION_PYTHON)
  find_program(TERNION_PYTHON python3 REQUIRED)
endif()

set(fonts_dir ${TERNION_STAGE_DIR}/Fonts)
set(artwork_dir ${TERNION_STAGE_DIR}/Artwork/Fonts)
file(MAKE_DIRECTORY ${fonts_dir} ${artwork_dir})

# A .reg text escapes backslashes and quotes.
function(ternion_reg_text out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/WindowsFonts.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/WindowsFonts.txt windows_fonts REGEX "^[^#].*\\|")
foreach(line ${windows_fonts})
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 pattern)
  execute_process(COMMAND ${TERNION_FC_MATCH} -f "%{file}" "${pattern}" OUTPUT_VARIABLE match
                  RESULT_VARIABLE status ERROR_QUIET)
  file(REMOVE ${fonts_dir}/${name})
  if(status EQUAL 0 AND EXISTS "${match}")
    file(CREATE_LINK "${match}" ${fonts_dir}/${name} SYMBOLIC)
  endif()
endforeach()

# The editor's faces (Debian's fonts-open-sans).
foreach(face OpenSans-Regular OpenSans-CondLight)
  find_file(TERNION_FONT_${face} ${face}.ttf PATHS /usr/share/fonts/truetype/open-sans /usr/share/fonts
            PATH_SUFFIXES truetype/open-sans NO_DEFAULT_PATH REQUIRED)
  file(REMOVE ${artwork_dir}/${face}.ttf)
  file(CREATE_LINK "${TERNION_FONT_${face}}" ${artwork_dir}/${face}.ttf SYMBOLIC)
endforeach()

# Installed fonts: "Face Style (TrueType)" or "(OpenType)" = file, as the machine's
# fonts key holds them; regular styles add nothing to the name.
execute_process(COMMAND ${TERNION_FC_LIST} -f "%{family[0]}|%{style[0]}|%{file}\n"
                OUTPUT_VARIABLE installed ERROR_QUIET)
string(REPLACE ";" "," installed "${installed}")
string(REPLACE "\n" ";" installed "${installed}")
list(SORT installed)
set(font_lines "")
set(seen "")
foreach(entry ${installed})
  string(REPLACE "|" ";" fields "${entry}")
  list(LENGTH fields count)
  if(NOT count EQUAL 3)
    continue()
  endif()
  list(GET fields 0 family)
  list(GET fields 1 style)
  list(GET fields 2 path)
  string(TOLOWER "${path}" lower)
  if(lower MATCHES "\\.otf$")
    set(kind "OpenType")
  elseif(lower MATCHES "\\.tt[fc]$")
    set(kind "TrueType")
  else()
    continue()
  endif()
  # Windows names slanted faces Italic.
  string(REPLACE "Oblique" "Italic" style "${style}")
  if(style MATCHES "^(Regular|Book|Normal|Roman)$")
    set(name "${family} (${kind})")
  else()
    set(name "${family} ${style} (${kind})")
  endif()
  if(name IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${name}")
  ternion_reg_text(name_text "${name}")
  ternion_reg_text(path_text "${path}")
  string(APPEND font_lines "\"${name_text}\"=\"${path_text}\"\n")
endforeach()
ternion_reg_text(fonts_dir_text "${fonts_dir}")
set(TERNION_STAGE_FONTS "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]
\"Fonts\"=\"${fonts_dir_text}\"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]
${font_lines}")

# The glyph fonts, from one SVG source per glyph.
set(glyph_script ${PROJECT_SOURCE_DIR}/scripts/glyphfont.py)
set(glyph_outputs "")
# Each as folder:file; the symbol face is an OpenType file by its name.
foreach(entry LmfGlyphsEx:LmfGlyphsEx.lmffont LmfCursors:LmfCursors.lmffont WebSymbols:WebSymbols-Regular.otf)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 font)
  list(GET parts 1 file)
  file(GLOB glyph_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/glyphs/${font}/*.svg)
  set(output ${artwork_dir}/${file})
  add_custom_command(OUTPUT ${output}
    COMMAND ${TERNION_PYTHON} ${glyph_script} ${PROJECT_SOURCE_DIR}/resources/glyphs/${font} ${output} ${font}
    DEPENDS ${glyph_script} ${glyph_sources} VERBATIM
    COMMENT "Building the glyph font ${font}")
  list(APPEND glyph_outputs ${output})
endforeach()
add_custom_target(ternion_glyph_fonts ALL DEPENDS ${glyph_outputs})
add_dependencies(ternion_plugin ternion_glyph_fonts)
