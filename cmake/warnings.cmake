# The compiler warnings every target of ours takes (link exam_warnings). They stop the
# build only where developers and CI ask for it (EXAM_WERROR=ON: scripts/test, the fuzz
# build and the VM tests' own build within it): a user's or a packager's build with
# another compiler, which may warn where this one does not, builds all the same.
option(EXAM_WERROR "Treat compiler warnings as errors (developers' and CI builds)" OFF)
if(NOT TARGET exam_warnings)
  add_library(exam_warnings INTERFACE)
  target_compile_options(exam_warnings INTERFACE -Wall -Wextra $<$<BOOL:${EXAM_WERROR}>:-Werror>)
endif()
