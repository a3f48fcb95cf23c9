# Makes TARGET hold a link <lang>.traineddata -> SOURCE/<lang>.traineddata
# for each of LANGUAGES whose file SOURCE has.
file(MAKE_DIRECTORY ${TARGET})
foreach(lang IN LISTS LANGUAGES)
  set(file ${SOURCE}/${lang}.traineddata)
  if(SOURCE AND EXISTS ${file})
    file(CREATE_LINK ${file} ${TARGET}/${lang}.traineddata SYMBOLIC)
  else()
    message(STATUS "OCR language file ${lang}.traineddata not installed; not offered")
  endif()
endforeach()
