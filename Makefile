# The two set-up commands: `make demo` and `make test`. Both install what is missing first.
# As many compile jobs as the machine has cores, from 2 up to 8 (the tests run as many at once).
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -lt 2 ] && n=2; [ $$n -gt 8 ] && n=8; echo $$n)
BUILD ?= build
SAN_BUILD ?= build-san
PREFIX ?= /usr/local
# Tests run several at once, each with its own OpenMP team: threads that wait sleep instead of
# spinning, or an oversubscribed machine spends its time in the waits.
TEST_ENV = OMP_WAIT_POLICY=passive

.PHONY: all bootstrap build demo test test-fast test-san bench bench-google fuzz install clean

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: bootstrap $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/tools/pollux/pollux demo

test-fast: build
	cd $(BUILD) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 300 --repeat after-timeout:2

$(SAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Release -DPOLLUX_SANITIZE=ON -DPOLLUX_BENCH=OFF

test-san: bootstrap $(SAN_BUILD)/CMakeCache.txt
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && $(TEST_ENV) ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan-suppressions.txt \
		ctest --output-on-failure -j $(JOBS) --timeout 300 --repeat after-timeout:2

test: test-fast test-san

# The comparison with the peer libraries (scripts/packages-bench.txt): one table of every speed goal.
# COMPARE_ARGS="--only merge,dab --repeats 3" narrows it. `make bench-google` runs bench/bench_*.
COMPARE_ARGS ?=
bench: bootstrap
	@scripts/bootstrap scripts/packages-bench.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPOLLUX_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target pollux_compare
	$(BUILD)/bench/compare/pollux_compare $(COMPARE_ARGS)

bench-google: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Fuzz campaigns with clang's libFuzzer: `make fuzz SECONDS=1800` runs every target that long,
# four at a time (FUZZ_TARGETS="read_file headers" picks some). Findings land in build-fuzz/campaign/.
SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz: bootstrap
	@scripts/bootstrap scripts/packages-fuzz.txt
	JOBS=$(JOBS) scripts/fuzz $(SECONDS) $(FUZZ_TARGETS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
