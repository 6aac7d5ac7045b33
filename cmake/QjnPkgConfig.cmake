# pkg-config names SpiderMonkey's include folder as "-isystem DIR". When CMake's
# pkg_check_modules asks pkg-config it turns that into an include folder of the
# imported target, but on every later configure it rebuilds the target from
# its cache, where the flag is still a compile option: the folder moved from
# the include flags to the compile flags, and a second configure rebuilt all
# that includes it. The target takes such folders as include folders on every
# configure, so each gives the same flags.
function(qjn_pkg_isystem_as_includes target)
  get_target_property(options ${target} INTERFACE_COMPILE_OPTIONS)
  if(NOT options)
    return()
  endif()
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT dirs)
    set(dirs "")
  endif()
  set(rest "")
  set(dir_next FALSE)
  foreach(option IN LISTS options)
    if(dir_next)
      list(APPEND dirs "${option}")
      set(dir_next FALSE)
    elseif(option STREQUAL "-isystem")
      set(dir_next TRUE)
    elseif(option MATCHES "^-isystem(.+)$")
      list(APPEND dirs "${CMAKE_MATCH_1}")
    else()
      list(APPEND rest "${option}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${dirs}"
                                             INTERFACE_COMPILE_OPTIONS "${rest}")
endfunction()
