# Runs the README's recipe for building the example plug-in exactly as it is written, so that the
# commands an author copies are the ones the build proves:
#   cmake -D README=<README.md> -D FOLDER=<folder> -D EXPECTED=<file> -P readme_recipe.cmake
# The recipe is the first ```sh block after the heading below. It runs with sh in FOLDER, which
# is laid out as the project's folder, and must make EXPECTED.
#
# Or writes a block of that section to a file, for the kit's guide (scripts/package.sh), without
# running it: the recipe, or with LANGUAGE=bat the commands for Microsoft's compiler:
#   cmake -D README=<README.md> [-D LANGUAGE=bat] -D PRINT=<file> -P readme_recipe.cmake
set(heading "### Building the example with mingw-w64")
if(NOT DEFINED LANGUAGE)
  set(LANGUAGE sh)
endif()

file(READ ${README} readme)
string(FIND "${readme}" "\n${heading}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} has no heading \"${heading}\": the build runs the first sh "
                      "block after it; put the heading back, or change it in ${CMAKE_SCRIPT_MODE_FILE}")
endif()
string(SUBSTRING "${readme}" ${at} -1 readme)
string(FIND "${readme}" "\n```${LANGUAGE}\n" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${README} has no ```${LANGUAGE} block after \"${heading}\"")
endif()
string(LENGTH "\n```${LANGUAGE}\n" fence)
math(EXPR begin "${begin} + ${fence}")
string(SUBSTRING "${readme}" ${begin} -1 readme)
string(FIND "${readme}" "\n```" end)
string(SUBSTRING "${readme}" 0 ${end} recipe)

if(DEFINED PRINT)
  file(WRITE ${PRINT} "${recipe}\n")
  return()
endif()

file(WRITE ${FOLDER}/recipe.sh "${recipe}\n")
file(REMOVE ${EXPECTED})
execute_process(COMMAND sh -e -x recipe.sh WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The README's recipe under \"${heading}\" failed (${result}) in ${FOLDER}")
endif()
if(NOT EXISTS ${EXPECTED})
  message(FATAL_ERROR "The README's recipe under \"${heading}\" ran but made no ${EXPECTED}")
endif()
