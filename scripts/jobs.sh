# Sourced by the build scripts: how many compilers and tests run at once. The machine is shared
# and small; QUARVIS_JOBS=N overrides it for every script alike.
QUARVIS_JOBS=${QUARVIS_JOBS:-2}
# cmake --build takes it from here for every generator.
export CMAKE_BUILD_PARALLEL_LEVEL=$QUARVIS_JOBS
