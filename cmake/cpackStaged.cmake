# Run by cpack on the staged files, before it packs them: what Debian's
# dh_strip does beyond stripping, and what keeps the package's programs
# from searching the builder's directories.
#   - The sections .comment (compiler versions) and .note go.
#   - A RUNPATH keeps only entries relative to the program ($ORIGIN...): an
#     absolute one names a directory of the machine that built it, such as
#     the prefix of a wiringPi linked from there.
#   - Every directory is 0755, whatever the builder's umask: the install
#     opens up those it creates, but cpack makes the prefix itself.
file(GLOB_RECURSE stagedDirs LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(dir IN LISTS stagedDirs)
  if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
    file(CHMOD "${dir}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_PINVIGIL_OBJCOPY}" --remove-section=.comment --remove-section=.note "${file}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objcopy failed on ${file}")
  endif()
  unset(runpath)
  file(READ_ELF "${file}" RUNPATH runpath)
  if(runpath)
    string(REPLACE ":" ";" entries "${runpath}")
    list(FILTER entries INCLUDE REGEX "^\\$ORIGIN")
    list(JOIN entries ":" kept)
    if(kept STREQUAL runpath)
      continue()
    elseif(entries)
      file(RPATH_CHANGE FILE "${file}" OLD_RPATH "${runpath}" NEW_RPATH "${kept}")
    else()
      file(RPATH_REMOVE FILE "${file}")
    endif()
  endif()
endforeach()
