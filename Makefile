# The two entry points of the README. Both install what is missing (apt), then build.
#   make demo   the service watching a demo folder and mailing to a local SMTP sink
#   make test   every test: native unit/platform/end-to-end suites, then the Windows build under Wine
.PHONY: demo demo-once test test-native test-wine setup build-native build-win32 bench clean

setup:
	bash scripts/setup.sh

build-native: setup
	cmake --preset native
	cmake --build --preset native

# The 32-bit product build. Its tests are built only where Wine can run them (see test-wine).
build-win32: setup
	if [ "$$(bash scripts/wine/preset.sh)" = win32 ]; then cmake --preset win32; \
	  else cmake --preset win32 -DQUARVIS_TESTS=OFF; fi
	cmake --build --preset win32

demo: setup
	bash scripts/demo.sh

demo-once: setup
	bash scripts/demo.sh --once

test-native: build-native
	ctest --preset native

# The product is the 32-bit build; where this machine's kernel cannot run 32-bit code, Wine runs
# the same sources built for 64-bit Windows instead (scripts/wine/preset.sh tells which).
test-wine: build-win32
	preset=$$(bash scripts/wine/preset.sh) && \
	  if [ "$$preset" != win32 ]; then cmake --preset $$preset && cmake --build --preset $$preset; fi && \
	  bash scripts/wine/session.sh ctest --preset $$preset -L wine

test: test-native test-wine

bench: setup
	bash bench/run.sh

clean:
	rm -rf build
