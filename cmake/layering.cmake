# Include folders that follow the library graph.
#
# Sources name a header by its folder ("engine/protocol.h"), but no target
# sees the whole tree: every library gets a folder of links to the headers
# among its own sources (build/include/<library>/engine/protocol.h) and passes
# it on to what links it. A library so reaches only its own headers, those of
# the libraries it links and those that these link publicly; including
# anything else fails to compile. Test and benchmark code sees the test and
# benchmark trees besides.

# Every target defined in dir and the folders below it.
function(tervane_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tervane_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A link at folder/NAME to the source tree's NAME.
function(tervane_link_into folder name)
  get_filename_component(parent ${folder}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${name} ${folder}/${name} SYMBOLIC)
endfunction()

# Called once, after every target is defined (target_sources included).
function(tervane_link_header_folders)
  set(root ${CMAKE_BINARY_DIR}/include)
  # Built afresh, so a header moved to another library leaves no stale link.
  file(REMOVE_RECURSE ${root})
  tervane_link_into(${root}/testtrees tests)
  tervane_link_into(${root}/testtrees bench)
  tervane_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH dirname ${CMAKE_SOURCE_DIR} ${dir})
    if(dirname MATCHES "^(tests|bench)(/|$)")
      target_include_directories(${target} PRIVATE ${root}/testtrees)
    endif()
    if(NOT type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.h$")
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${path})
        tervane_link_into(${root}/${target} ${name})
      endif()
    endforeach()
    target_include_directories(${target} PUBLIC ${root}/${target})
  endforeach()
endfunction()

# Every library that target links, directly or through others.
function(tervane_link_closure target out)
  set(seen)
  set(queue ${target})
  while(NOT queue STREQUAL "")
    list(POP_FRONT queue current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL target)
      get_target_property(links ${current} LINK_LIBRARIES)
    else()
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    endif()
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      # A private link of a static library reaches its users as $<LINK_ONLY:...>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      list(APPEND queue ${link})
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# tervane_keep_apart(LIBRARY FROM ...): configuring fails when one of the
# libraries reaches LIBRARY through what it links.
function(tervane_keep_apart library)
  cmake_parse_arguments(K "" "" "FROM" ${ARGN})
  foreach(target IN LISTS K_FROM)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "tervane_keep_apart: no library ${target}")
    endif()
    tervane_link_closure(${target} closure)
    if(library IN_LIST closure)
      message(FATAL_ERROR "${target} must not link ${library}, not even through another library")
    endif()
  endforeach()
endfunction()
