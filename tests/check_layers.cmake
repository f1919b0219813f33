# Fails when a source of the lower layers (core, elements, tables) includes a header of the
# layers above them (page, export, imagelayout), directly or through the library's headers it
# includes. The lower layers build no page and export nothing: an element reaches its page only
# through the page handle (the page object's fields, and PageReading for what the page's
# analysis learnt), so the upper layers can change without the lower ones noticing.
#
#   cmake -DSRC=<the src folder> -P check_layers.cmake
set(LOWER core elements tables)
set(UPPER "^(page|export|imagelayout)/")

if(NOT IS_DIRECTORY "${SRC}/core")
  message(FATAL_ERROR "SRC must name the library's src folder, not '${SRC}'")
endif()

# The library headers that `file` includes in quotes, as written (paths under SRC).
function(quoted_includes file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(headers)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    list(APPEND headers "${header}")
  endforeach()
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

set(faults)
foreach(layer IN LISTS LOWER)
  file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/${layer}/*.hpp" "${SRC}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    # Every header the source reaches, once, each remembering the file that included it first.
    set(todo "${source}")
    set(seen "${source}")
    while(todo)
      list(POP_FRONT todo file)
      quoted_includes("${SRC}/${file}" headers)
      foreach(header IN LISTS headers)
        if(header IN_LIST seen)
          continue()
        endif()
        list(APPEND seen "${header}")
        set(by_${header} "${file}")
        if(header MATCHES "${UPPER}")
          set(chain "${header}")
          set(at "${file}")
          while(NOT at STREQUAL source)
            string(PREPEND chain "${at} -> ")
            set(at "${by_${at}}")
          endwhile()
          list(APPEND faults "  ${source} -> ${chain}")
        elseif(EXISTS "${SRC}/${header}")
          list(APPEND todo "${header}")
        endif()
      endforeach()
    endwhile()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" faults)
  message(FATAL_ERROR "core, elements and tables include from page, export or imagelayout:\n"
                      "${faults}")
endif()
