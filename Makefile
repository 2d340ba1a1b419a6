# The two entry points of the README: `make run` and `make test`.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
SAN_ENV   := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
             UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps configure build test test-release test-sanitize run fuzz fuzz-smoke clean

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

run: build
	./tools/run-main

fuzz: deps
	@command -v clang++ >/dev/null 2>&1 || { echo "make fuzz: clang++ is missing (scripts/install-deps installs it)" >&2; exit 1; }
	@if [ ! -f build-fuzz/CMakeCache.txt ]; then CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_FUZZ=ON; fi
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all

fuzz-smoke: fuzz
	PARALLEL=$(JOBS) ./scripts/fuzz-smoke build-fuzz

clean:
	rm -rf $(BUILD) $(ASAN) build-fuzz
