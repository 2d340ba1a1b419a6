# The two entry points of the README: `make run` and `make test`.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
SAN_ENV   := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
             UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps configure build test test-release test-sanitize test-arm64 run fuzz fuzz-smoke clean

deps:
	./scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@if [ ! -f $(ASAN)/CMakeCache.txt ]; then cmake -S . -B $(ASAN) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_SANITIZE=ON; fi
	cmake --build $(ASAN) -j $(JOBS)
	@echo "test-sanitize: tests labelled nosan are left out of the sanitizer run: $$(cd $(ASAN) && ctest -N -L nosan | tail -n 1)"
	cd $(ASAN) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) -LE nosan

# The test command also runs every fuzz harness briefly on its corpus. Whether clang is there
# is asked only after install-deps has run (a fresh machine gets it then); clang missing even
# so is a failure that says so, never a silently smaller run.
test: test-release test-sanitize
	@if command -v clang++ >/dev/null 2>&1; then \
	  $(MAKE) --no-print-directory fuzz-smoke; \
	else \
	  echo "make test: the fuzz smoke cannot run: clang++ is missing after scripts/install-deps" >&2; exit 1; \
	fi

# `make run ARGS="--screen landscape"` (or tablet, or --frame WxH) passes options to the client.
run: build
	./tools/run-main $(ARGS)

# The core for the phones' CPU: the Release tree cross-built for 64-bit ARM into build-arm64/
# and the whole suite run there under qemu-user (see cmake/toolchains/aarch64-linux-gnu.cmake).
# The programs the tests start (the server, the client, the fake engine,
# the report tool, the art generator) run under the emulator as well, while the machine's own
# programs (GNU Go, PostgreSQL, Xvfb, Chromium) are the amd64 ones, talked to as peers.
# Left out by default: window_first_session_test, which plays a whole test board by clicks in
# the real window within a fixed 240 s; emulated, the engine's replies come too slowly for it
# (measured: 16 passes clicked, the board not ended at 301 s). ARM64_CTEST_ARGS= runs it too;
# ARM64_CTEST_ARGS="-LE window" would leave a whole label out. Not part of `make test`.
ARM64 ?= build-arm64
ARM64_CTEST_ARGS ?= -E window_first_session_test
test-arm64:
	./scripts/install-deps --arm64
	@if [ ! -f $(ARM64)/CMakeCache.txt ]; then cmake -S . -B $(ARM64) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake; fi
	cmake --build $(ARM64) -j $(JOBS)
	cd $(ARM64) && ctest --output-on-failure -j $(JOBS) $(ARM64_CTEST_ARGS)

fuzz: deps
	@command -v clang++ >/dev/null 2>&1 || { echo "make fuzz: clang++ is missing (scripts/install-deps installs it)" >&2; exit 1; }
	@if [ ! -f build-fuzz/CMakeCache.txt ]; then CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_FUZZ=ON; fi
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all

fuzz-smoke: fuzz
	PARALLEL=$(JOBS) ./scripts/fuzz-smoke build-fuzz

clean:
	rm -rf $(BUILD) $(ASAN) build-fuzz $(ARM64)
