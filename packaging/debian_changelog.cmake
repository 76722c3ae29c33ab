# Turns CHANGELOG.md (Keep a Changelog) into the Debian changelog that the
# package carries as usr/share/doc/scorevue/changelog.gz:
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DPACKAGE=scorevue -DVERSION=1.63
#         -DMAINTAINER="Name <address>" -P debian_changelog.cmake
# Each "## [x.y] - YYYY-MM-DD" section becomes an entry of version x.y; the
# "## [Unreleased]" section becomes the entry VERSION+unreleased, dated as the
# newest release, so that the same sources always give the same bytes.
# "### Added" and the like become a "[ Added ]" line; "- " items become "* "
# items, their wrapped lines indented to match.

file(STRINGS "${IN}" lines ENCODING UTF-8)

# RFC 2822 date of a YYYY-MM-DD date, at midnight UTC.
function(rfc2822_date iso out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _ "${iso}")
  set(y ${CMAKE_MATCH_1})
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  # Sakamoto's weekday: 0 is Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR i "${m} - 1")
  list(GET offsets ${i} t)
  set(yy ${y})
  if(m LESS 3)
    math(EXPR yy "${y} - 1")
  endif()
  math(EXPR w "(${yy} + ${yy} / 4 - ${yy} / 100 + ${yy} / 400 + ${t} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${w} day)
  list(GET months ${i} month)
  if(d LESS 10)
    set(d "0${d}")
  endif()
  set(${out} "${day}, ${d} ${month} ${y} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# The newest release date dates the unreleased entry.
set(newest "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## \\[[^]]+\\] - ([0-9-]+)$" AND newest STREQUAL "")
    set(newest ${CMAKE_MATCH_1})
  endif()
endforeach()
if(newest STREQUAL "")
  message(FATAL_ERROR "${IN} names no release with a date")
endif()

set(text "")
set(entry_open FALSE)
set(entry_date "")
macro(close_entry)
  if(entry_open)
    rfc2822_date(${entry_date} when)
    string(APPEND text "\n -- ${MAINTAINER}  ${when}\n\n")
    set(entry_open FALSE)
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## \\[Unreleased\\]")
    close_entry()
    string(APPEND text "${PACKAGE} (${VERSION}+unreleased) UNRELEASED; urgency=medium\n")
    set(entry_open TRUE)
    set(entry_date ${newest})
  elseif(line MATCHES "^## \\[([^]]+)\\] - ([0-9-]+)$")
    close_entry()
    string(APPEND text "${PACKAGE} (${CMAKE_MATCH_1}) unstable; urgency=medium\n")
    set(entry_open TRUE)
    set(entry_date ${CMAKE_MATCH_2})
  elseif(NOT entry_open)
    # The title and the words before the first entry.
  elseif(line MATCHES "^### (.+)$")
    string(APPEND text "\n  [ ${CMAKE_MATCH_1} ]\n")
  elseif(line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.+)$")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
close_entry()
string(REGEX REPLACE "\n\n$" "\n" text "${text}")
file(WRITE "${OUT}" "${text}")
