# Adds the service program's resources (icon, manifest, version information) to a target,
# with the project's version. Used by the service program and by the Wine test service.
set(quarvis_service_rc ${CMAKE_CURRENT_LIST_DIR}/QuarvisService.rc)
function(quarvis_add_service_resources target)
  target_sources(${target} PRIVATE ${quarvis_service_rc})
  set_property(SOURCE ${quarvis_service_rc} TARGET_DIRECTORY ${target} APPEND PROPERTY
    COMPILE_DEFINITIONS
      QUARVIS_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
      QUARVIS_VERSION_MINOR=${PROJECT_VERSION_MINOR}
      QUARVIS_VERSION_PATCH=${PROJECT_VERSION_PATCH})
endfunction()
