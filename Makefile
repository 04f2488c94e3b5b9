# The two entry points of the README. Both install what is missing (apt), then build; a second
# call only checks that nothing is missing. Targets of the Linux build set up only its packages.
#   make demo   the service watching a demo folder and mailing to a local SMTP sink
#   make test   every test: native unit/platform/end-to-end suites, then the Windows builds under
#               Wine (the 32-bit product, then the 64-bit build); ends with the test summary
.PHONY: demo demo-once test test-native test-wine test-win32 test-win64 setup setup-native \
	build-native build-win32 bench package clean

setup:
	bash scripts/setup.sh native windows

setup-native:
	bash scripts/setup.sh native

build-native: setup-native
	cmake --preset native
	. scripts/jobs.sh && cmake --build --preset native

# The 32-bit product build.
build-win32: setup
	cmake --preset win32
	. scripts/jobs.sh && cmake --build --preset win32

demo: setup-native
	bash scripts/demo.sh

demo-once: setup-native
	bash scripts/demo.sh --once

# scripts/test.sh builds, runs every suite even after a failed one, and prints the summary
# (one line per suite, the skipped tests by name, then "<n> passed, <n> failed, <n> skipped"). The product's suite (win32) runs the
# 32-bit programs, through qemu-user where the kernel runs no 32-bit code; where it cannot run
# at all, make test fails unless QUARVIS_ALLOW_NO_WIN32=1 is set.
test: setup
	bash scripts/test.sh native win32 win64

test-native: setup-native
	bash scripts/test.sh native

test-win32: setup
	bash scripts/test.sh win32

test-win64: setup
	bash scripts/test.sh win64

test-wine: setup
	bash scripts/test.sh win32 win64

bench: setup-native
	bash bench/run.sh

# The Debian package of the service program: build/package/quarvis_<version>_<arch>.deb.
package: setup-native
	bash packaging/debian/build-deb.sh

clean:
	rm -rf build
