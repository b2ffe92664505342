# cmake -DREADME=README.md -DOUTPUT=staff-guide.md -P staff_guide.cmake
# The staff guide installed with the package: the README's sections for exam-room staff
# and for the marking side, from "## For exam-room staff" up to the next section that is
# not for them, so that the guide and the README never tell two stories.
file(READ ${README} text)
string(FIND "${text}" "\n## For exam-room staff\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no section '## For exam-room staff'")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${text}" ${start} -1 rest)
# Every section from there on that is for staff or the marking side.
set(guide "")
while(rest MATCHES "^## For ")
  string(SUBSTRING "${rest}" 3 -1 after_heading)
  string(FIND "${after_heading}" "\n## " next)
  if(next EQUAL -1)
    set(section "${rest}")
    set(rest "")
  else()
    math(EXPR length "${next} + 4")
    string(SUBSTRING "${rest}" 0 ${length} section)
    string(SUBSTRING "${rest}" ${length} -1 rest)
  endif()
  string(APPEND guide "${section}")
endwhile()
if(NOT guide MATCHES "\n## For the marking side\n")
  message(FATAL_ERROR "${README} has no section '## For the marking side' after the staff's")
endif()
file(WRITE ${OUTPUT}
  "# exam-login: the guide for exam-room staff and the marking side\n\n"
  "From the README of exam-login. See also man exam-disk and man exam-login.\n\n"
  "${guide}")
