# The window: a module, so that the command line never loads Qt.

find_package(Qt6 REQUIRED COMPONENTS Widgets Network)

set(QUORVEL_UPDATE_SERVICE_URL "" CACHE STRING "Base address of the service that publishes the latest version")
set(QUORVEL_UPDATE_SERVICE_KEY "" CACHE STRING "Key sent to that service")
set(QUORVEL_FEEDBACK_URL "" CACHE STRING "Web address of the feedback channel")
set(QUORVEL_CHANGELOG_URL "" CACHE STRING "Web address of the list of changes")
set(QUORVEL_SUPPORT_ADDRESS "" CACHE STRING "Mail address that bug reports go to")
set(QUORVEL_BUILD_NUMBER "" CACHE STRING "Build number shown beside the version")

quorvel_component(ui USES convert preflight Qt6::Widgets Qt6::Network)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/build_settings.cpp PROPERTIES COMPILE_DEFINITIONS
    "QUORVEL_VERSION=\"${PROJECT_VERSION}\";QUORVEL_BUILD_NUMBER=\"${QUORVEL_BUILD_NUMBER}\";QUORVEL_UPDATE_SERVICE_URL=\"${QUORVEL_UPDATE_SERVICE_URL}\";QUORVEL_UPDATE_SERVICE_KEY=\"${QUORVEL_UPDATE_SERVICE_KEY}\";QUORVEL_FEEDBACK_URL=\"${QUORVEL_FEEDBACK_URL}\";QUORVEL_CHANGELOG_URL=\"${QUORVEL_CHANGELOG_URL}\";QUORVEL_SUPPORT_ADDRESS=\"${QUORVEL_SUPPORT_ADDRESS}\"")
quorvel_module(ui)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/quorvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
