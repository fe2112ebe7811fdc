# quorvel_component(<folder> [USES <target>...] [PRIVATE <library>...] [EXCEPT <source>...])
#
# Makes src/<folder> a static library, named like the folder with "_" for "/". It sees the headers of the components
# it uses and no others, so an include against the layering fails to build. The sources named after EXCEPT, relative
# to the folder, are left to another target.
function(quorvel_component folder)
    cmake_parse_arguments(ARG "" "" "USES;PRIVATE;EXCEPT" ${ARGN})
    string(REPLACE "/" "_" target ${folder})
    set(source_dir ${PROJECT_SOURCE_DIR}/src/${folder})
    set(include_dir ${PROJECT_BINARY_DIR}/include/${target})

    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${include_dir}/${parent})
    file(CREATE_LINK ${source_dir} ${include_dir}/${folder} SYMBOLIC)

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${source_dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    foreach(source ${ARG_EXCEPT})
        list(REMOVE_ITEM sources ${source_dir}/${source})
    endforeach()
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/empty.cpp CONTENT "")
    if(NOT sources)
        set(sources ${PROJECT_BINARY_DIR}/empty.cpp)
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_dir})
    target_link_libraries(${target} PUBLIC ${ARG_USES} PRIVATE ${ARG_PRIVATE})
    set_property(GLOBAL APPEND PROPERTY QUORVEL_COMPONENTS ${target})
endfunction()

# quorvel_link_whole_core(<executable>)
#
# Links every component made so far into the executable whole, and exports them to the modules that it loads.
function(quorvel_link_whole_core executable)
    get_property(components GLOBAL PROPERTY QUORVEL_COMPONENTS)
    set(archives)
    foreach(component ${components})
        list(APPEND archives $<TARGET_FILE:${component}>)
    endforeach()
    set(held)
    foreach(archive ${QUORVEL_HELD_ARCHIVES})
        cmake_path(GET archive FILENAME name)
        list(APPEND held ${name})
    endforeach()
    list(JOIN held : held)
    target_link_libraries(${executable} PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive ${components}
                                                -Wl,--exclude-libs,${held})
    set_target_properties(${executable} PROPERTIES ENABLE_EXPORTS ON)
    set_property(GLOBAL PROPERTY QUORVEL_CORE ${components})
endfunction()

# quorvel_module(<component>)
#
# Wraps a component and its main.cpp as a library that the executable loads when a command needs it. The module holds
# the component and the outside libraries that it uses, and takes the components below it from the executable, so
# that a process never holds two of them.
function(quorvel_module component)
    target_sources(${component} PRIVATE ${PROJECT_SOURCE_DIR}/src/${component}/main.cpp)
    get_property(core GLOBAL PROPERTY QUORVEL_CORE)
    get_target_property(uses ${component} LINK_LIBRARIES)
    list(REMOVE_ITEM uses ${core})
    add_library(${component}_module MODULE ${PROJECT_BINARY_DIR}/empty.cpp)
    add_dependencies(${component}_module ${component})
    target_link_libraries(${component}_module PRIVATE
        -Wl,--whole-archive $<TARGET_FILE:${component}> -Wl,--no-whole-archive ${uses})
    set_target_properties(${component}_module PROPERTIES
        PREFIX "" OUTPUT_NAME quorvel-${component} LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    add_dependencies(quorvel ${component}_module)
    install(TARGETS ${component}_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorvel)
endfunction()
