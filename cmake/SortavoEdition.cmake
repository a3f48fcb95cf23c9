# The reader is the main program's sources built a second time with the
# ReaderEdition switch on. Code that asks for the switch includes
# foundations/program_state/reader_edition.h and links one of the two
# interface targets below; a library that does so is declared with
# sortavo_edition_library, which makes <name> (main edition) and
# <name>_reader (reader edition).

add_library(sortavo_edition_main INTERFACE)
target_compile_definitions(sortavo_edition_main INTERFACE SORTAVO_READER_EDITION=0)
add_library(sortavo_edition_reader INTERFACE)
target_compile_definitions(sortavo_edition_reader INTERFACE SORTAVO_READER_EDITION=1)

# sortavo_edition_library(<name> SOURCES ... [MAIN_SOURCES ...] [READER_SOURCES ...]
#                         [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# MAIN_SOURCES join the main edition only (routines the reader leaves out);
# READER_SOURCES the reader only (its variants, from reader/).
# Edition-dependent libraries a library links are named with the suffix
# ${EDITION}, e.g. PUBLIC_LIBS sortavo_foundations${EDITION}; the suffix is
# empty for the main edition and "_reader" for the reader.
function(sortavo_edition_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;MAIN_SOURCES;READER_SOURCES;PUBLIC_LIBS;PRIVATE_LIBS"
                        ${ARGN})
  foreach(edition main reader)
    if(edition STREQUAL "main")
      set(suffix "")
      set(own_sources ${ARG_MAIN_SOURCES})
    else()
      set(suffix "_reader")
      set(own_sources ${ARG_READER_SOURCES})
    endif()
    set(target ${name}${suffix})
    add_library(${target} STATIC ${ARG_SOURCES} ${own_sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    string(REPLACE "\${EDITION}" "${suffix}" public_libs "${ARG_PUBLIC_LIBS}")
    string(REPLACE "\${EDITION}" "${suffix}" private_libs "${ARG_PRIVATE_LIBS}")
    target_link_libraries(${target} PUBLIC sortavo_edition_${edition} ${public_libs}
                                     PRIVATE ${private_libs})
  endforeach()
endfunction()
