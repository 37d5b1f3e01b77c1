# pelicardia_run_beside_program(target)
#
# The program finds its skins and languages beside its executable. A test or benchmark that runs
# the program's own start-up therefore gets a folder of its own laid out like the program
# folder: program_like/ in the current binary folder, with links to the built skins and
# language files.
function(pelicardia_run_beside_program target)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/program_like)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
    add_dependencies(${target} pelicardia)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PELICARDIA_PROGRAM_DIR}/skins ${folder}/skins SYMBOLIC)
    file(GLOB languages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/languages/*.lng)
    foreach(language ${languages})
        cmake_path(GET language FILENAME name)
        file(CREATE_LINK ${PELICARDIA_PROGRAM_DIR}/${name} ${folder}/${name} SYMBOLIC)
    endforeach()
endfunction()
