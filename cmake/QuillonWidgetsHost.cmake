# quillon_widgets_add_host(<name> <source>...)
#
# A widget host program: its sources hand their bundle to host::hostMain
# (platform/host/app/commands.hpp), and it has every command of the host.
#
# The drawing and preview modules it loads on first use take the program's own copies of the
# platform and the host: the program carries those libraries whole and exports their symbols.
# It finds the modules beside itself, in ../lib/quillon-widgets from its own folder, or through
# its run path, which names the installed package's modules folder (QuillonWidgets_MODULE_DIR).
function(quillon_widgets_add_host name)
  add_executable(${name} ${ARGN})
  # The facades bring the host with them: the host library named once on the line, after
  # whatever else of the program links it.
  target_link_libraries(${name} PRIVATE QuillonWidgets::host_facades ${CMAKE_DL_LIBS})
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  foreach(_lib foundation toolkit_values widgetkit host)
    # The override names the target itself, not an alias of it.
    set(_target QuillonWidgets::${_lib})
    get_target_property(_aliased ${_target} ALIASED_TARGET)
    if(_aliased)
      set(_target ${_aliased})
    endif()
    set_property(TARGET ${name} PROPERTY LINK_LIBRARY_OVERRIDE_${_target} WHOLE_ARCHIVE)
  endforeach()
  if(QuillonWidgets_MODULE_DIR)
    set_property(TARGET ${name} APPEND PROPERTY BUILD_RPATH ${QuillonWidgets_MODULE_DIR})
    set_property(TARGET ${name} APPEND PROPERTY INSTALL_RPATH ${QuillonWidgets_MODULE_DIR})
  endif()
endfunction()
