# Run by cpack on each finished package. The package's own members
# (debian-binary, control.tar.gz, data.tar.gz) carry in their headers the
# modes the builder's umask gave them; the archive is written again in
# ar's deterministic mode (modes 0644, owners and times 0), in the same
# order, so that the same sources give the same package under any umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  set(members "${CPACK_TEMPORARY_DIRECTORY}/../${name}.members")
  file(REMOVE_RECURSE "${members}")
  file(MAKE_DIRECTORY "${members}")
  execute_process(COMMAND "${CPACK_PINVIGIL_AR}" t "${package}" OUTPUT_VARIABLE order
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND "${CPACK_PINVIGIL_AR}" x "${package}" WORKING_DIRECTORY "${members}"
                    RESULT_VARIABLE failed)
  endif()
  if(NOT failed)
    string(REPLACE "\n" ";" order "${order}")
    file(REMOVE "${package}")
    execute_process(COMMAND "${CPACK_PINVIGIL_AR}" rcDS "${package}" ${order} WORKING_DIRECTORY "${members}"
                    RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "cannot write ${package} again")
  endif()
  file(REMOVE_RECURSE "${members}")
endforeach()
