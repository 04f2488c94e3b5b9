# Sourced by the build scripts and the Makefile: how many compilers and native tests run at once
# (the presets carry no count of their own). The machine is shared and small; QUARVIS_JOBS=N
# overrides it for every script alike. The Wine suites run one test at a time whatever it says.
QUARVIS_JOBS=${QUARVIS_JOBS:-2}
# cmake --build takes it from here for every generator.
export CMAKE_BUILD_PARALLEL_LEVEL=$QUARVIS_JOBS
