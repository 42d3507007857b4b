# Form resources are kept as readable text files and compiled into the binary that uses
# them: each file becomes a source that registers its text under the file's base name.
set(TERNION_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResource.cmake)

function(ternion_embed_resources target folder)
  file(GLOB resources CONFIGURE_DEPENDS ${folder}/*.dfm)
  foreach(resource ${resources})
    get_filename_component(name ${resource} NAME_WE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/resources/${name}.cpp)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${resource} -DOUTPUT=${output} -DNAME=${name} -P ${TERNION_EMBED_SCRIPT}
      DEPENDS ${resource} ${TERNION_EMBED_SCRIPT}
      COMMENT "Embedding form resource ${name}"
      VERBATIM)
    target_sources(${target} PRIVATE ${output})
  endforeach()
endfunction()
