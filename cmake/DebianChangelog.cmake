# Writes the Debian changelog from NEWS, so that the package tells an upgrading sysop the same as
# the source tree does. Every release of NEWS becomes one entry: its heading "Hatchlet VERSION
# (YYYY-MM-DD)" the entry's first and last lines, its "* " items (continued by lines indented
# two blanks) the entry's items. The newest release must be the version being packed.
# Usage: cmake -DNEWS=FILE -DOUT=FILE -DPACKAGE=NAME -DVERSION=X.Y "-DMAINTAINER=NAME <ADDRESS>"
#        -P DebianChangelog.cmake
foreach(var IN ITEMS NEWS OUT PACKAGE VERSION MAINTAINER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "DebianChangelog.cmake: ${var} is not set")
  endif()
endforeach()

# The weekday that RFC 5322 dates begin with (Sakamoto's method; 0 is Sunday).
function(rfc5322_date year month day out)
  set(names Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR m "${month} - 1")  # leading zeros: math reads "08" as eight
  math(EXPR d "${day} + 0")
  list(GET offsets ${m} offset)
  set(y ${year})
  if(m LESS 2)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  list(GET names ${weekday} name)
  list(GET months ${m} month_name)
  set(${out} "${name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

file(READ ${NEWS} text)
set(text "\n${text}")
set(heading_pattern "\nHatchlet ([0-9][0-9.]*) [(]([0-9][0-9][0-9][0-9])-([01][0-9])-([0-3][0-9])[)]\n")
string(REGEX MATCHALL "${heading_pattern}" headings "${text}")
if(NOT headings)
  message(FATAL_ERROR "${NEWS}: no release heading \"Hatchlet VERSION (YYYY-MM-DD)\"")
endif()
string(REPEAT "[^\n]" 81 too_long)

set(changelog "")
set(first TRUE)
foreach(heading IN LISTS headings)
  string(REGEX MATCH "${heading_pattern}" _ "${heading}")
  set(release ${CMAKE_MATCH_1})
  rfc5322_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} date)
  if(first AND NOT release STREQUAL VERSION)
    message(FATAL_ERROR "${NEWS}: the newest release is ${release}, the package's is ${VERSION}")
  endif()
  set(first FALSE)

  # The release's text runs from its heading to the next one.
  string(FIND "${text}" "${heading}" start)
  string(LENGTH "${heading}" length)
  math(EXPR start "${start} + ${length}")
  string(SUBSTRING "${text}" ${start} -1 body)
  string(REGEX MATCH "${heading_pattern}" next "${body}")
  if(next)
    string(FIND "${body}" "${next}" end)
    string(SUBSTRING "${body}" 0 ${end} body)
  endif()
  string(REGEX REPLACE "^\n+" "" body "${body}")
  string(REGEX REPLACE "\n+$" "" body "${body}")
  if(body STREQUAL "" OR NOT body MATCHES "^[*] ")
    message(FATAL_ERROR "${NEWS}: release ${release} does not start with an item (\"* \")")
  endif()
  if("\n${body}" MATCHES "\n([^* \n]|[*][^ ]| [^ ]|  [ ])")
    message(FATAL_ERROR "${NEWS}: release ${release}: a line that is neither an item (\"* \") "
                        "nor its continuation (two blanks)")
  endif()
  string(REGEX REPLACE "\n\n+" "\n\n" body "${body}")
  string(REGEX REPLACE "\n([^\n])" "\n  \\1" body "\n${body}")
  string(APPEND changelog
    "${PACKAGE} (${release}) unstable; urgency=medium\n${body}\n\n -- ${MAINTAINER}  ${date}\n\n")
endforeach()
string(REGEX REPLACE "\n\n$" "\n" changelog "${changelog}")
if(changelog MATCHES "${too_long}")
  message(FATAL_ERROR "${NEWS}: a line passes 80 characters, too long for the Debian changelog")
endif()
file(WRITE ${OUT} "${changelog}")
