# Sourced by scripts/build and scripts/test: the CMake flags every configure passes. Under CI
# (CI set, as .ci/run does) warnings are errors on every configure, so that a build folder first
# configured without CI cannot keep them off.

ci_cmake_flags=()
case "${CI:-}" in
    "" | false | 0) ;;
    *) ci_cmake_flags=(-DGLIMMER_WERROR=ON) ;;
esac
