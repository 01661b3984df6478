# A build check on what a library may link.  arven_forbid_links(TARGET <t>
# FORBIDDEN <lib>...) stops the configuration with an error when any of the
# libraries named is in the link closure of <t>: its LINK_LIBRARIES and
# INTERFACE_LINK_LIBRARIES, followed through every target they name.  Call it
# once all targets exist (see the deferred call in the top CMakeLists.txt).

# Appends to ${out} the targets and libraries that `target` links directly.
function(_arven_direct_links target out)
  set(links "")
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(values ${target} ${property})
    if(values)
      list(APPEND links ${values})
    endif()
  endforeach()
  set(names "")
  foreach(link IN LISTS links)
    # $<LINK_ONLY:x> (a private link of a static library) names x; markers
    # of links made from other directories (::@...) name nothing.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(link MATCHES "^::@" OR link MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND names "${link}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(arven_forbid_links)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET" "FORBIDDEN")
  set(seen "")
  set(pending ${arg_TARGET})
  # Each entry of `pending` is "name" or "name<-path" (the way it was reached).
  set(paths ${arg_TARGET})
  while(pending)
    list(POP_FRONT pending current)
    list(POP_FRONT paths path)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST arg_FORBIDDEN)
      message(FATAL_ERROR "${arg_TARGET} must not link ${current}, but does: ${path}")
    endif()
    if(TARGET ${current})
      get_target_property(aliased ${current} ALIASED_TARGET)
      if(aliased)
        list(APPEND pending ${aliased})
        list(APPEND paths "${path} -> ${aliased}")
        continue()
      endif()
      _arven_direct_links(${current} links)
      foreach(link IN LISTS links)
        list(APPEND pending ${link})
        list(APPEND paths "${path} -> ${link}")
      endforeach()
    endif()
  endwhile()
endfunction()
