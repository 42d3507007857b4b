# cmake -DFROM=STAGE -DTO=BUNDLE -P StageFonts.cmake: the fonts of the staged folder
# (Fonts/ and Artwork/Fonts/) into the bundle, links as links to the same font files, the
# files built with the plug-in (the glyph fonts) copied.
foreach(folder Fonts Artwork/Fonts)
  file(MAKE_DIRECTORY ${TO}/${folder})
  file(GLOB entries LIST_DIRECTORIES false ${FROM}/${folder}/*)
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(IS_SYMLINK ${entry})
      file(READ_SYMLINK ${entry} target)
      file(REMOVE ${TO}/${folder}/${name})
      file(CREATE_LINK ${target} ${TO}/${folder}/${name} SYMBOLIC)
    else()
      file(COPY_FILE ${entry} ${TO}/${folder}/${name} ONLY_IF_DIFFERENT)
    endif()
  endforeach()
endforeach()
