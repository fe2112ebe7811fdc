# quorvel_component(<folder> [USES <target>...] [PRIVATE <library>...])
#
# Makes src/<folder> a static library, named like the folder with "_" for "/". It sees the headers of the components
# it uses and no others, so an include against the layering fails to build.
function(quorvel_component folder)
    cmake_parse_arguments(ARG "" "" "USES;PRIVATE" ${ARGN})
    string(REPLACE "/" "_" target ${folder})
    set(source_dir ${PROJECT_SOURCE_DIR}/src/${folder})
    set(include_dir ${PROJECT_BINARY_DIR}/include/${target})

    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${include_dir}/${parent})
    file(CREATE_LINK ${source_dir} ${include_dir}/${folder} SYMBOLIC)

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${source_dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(NOT sources)
        file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/empty.cpp CONTENT "")
        set(sources ${PROJECT_BINARY_DIR}/empty.cpp)
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_dir})
    target_link_libraries(${target} PUBLIC ${ARG_USES} PRIVATE ${ARG_PRIVATE})
endfunction()

# quorvel_module(<component>)
#
# Wraps a component and its main.cpp as a library that the executable loads when a command needs it.
function(quorvel_module component)
    add_library(${component}_module MODULE ${PROJECT_SOURCE_DIR}/src/${component}/main.cpp)
    target_link_libraries(${component}_module PRIVATE ${component})
    set_target_properties(${component}_module PROPERTIES
        PREFIX "" OUTPUT_NAME quorvel-${component} LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    add_dependencies(quorvel ${component}_module)
    install(TARGETS ${component}_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorvel)
endfunction()
