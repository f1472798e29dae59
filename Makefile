# Velm — one entry point for a fresh Debian machine.
#   make demo   installs what is missing, builds, runs the main job on the sample venue
#   make test   installs what is missing, builds plain, ThreadSanitizer, fuzz and ASan+UBSan, runs every test
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

DEBS := build-essential cmake ninja-build pkg-config clang libclang-rt-dev \
        rapidjson-dev libgtest-dev libgmock-dev libbenchmark-dev libglm-dev libsqlite3-dev \
        libcairo2-dev libpango1.0-dev libcurl4-openssl-dev libpng-dev libjpeg-dev zlib1g-dev \
        libcpp-httplib-dev libssl-dev libboost-dev libigraph-dev fontconfig fonts-liberation fonts-dejavu-core fonts-wqy-zenhei \
        python3 python3-networkx ca-certificates openjdk-17-jdk-headless libsdl2-dev xvfb xauth x11-utils

.PHONY: all deps build demo test test-release test-asan test-tsan fuzz-seeds fuzz bench clean

all: build

deps:
	@missing=$$(for p in $(DEBS); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

# Every build keeps line tables only (-g1, clang's -gline-tables-only): sanitizer
# reports and backtraces still give file and line, and compiling takes a third
# less time than with -g. For full debug info, configure a fresh $(BUILD) with e.g.
# CMAKE_FLAGS='-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG"'.
$(BUILD)/release/CMakeCache.txt:
	cmake -S . -B $(BUILD)/release $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
	  -DVELM_BUILD_BENCH=ON $(CMAKE_FLAGS)

build: deps $(BUILD)/release/CMakeCache.txt
	cmake --build $(BUILD)/release -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)/release

test-release: build
	cd $(BUILD)/release && ctest --output-on-failure -j $(JOBS)

# UBSan's default set leaves out float-to-integer overflow; venue figures reach such casts.
ASAN_CONFIGURE = cmake -S . -B $(BUILD)/asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	  -DVELM_SANITIZE="address;undefined;float-cast-overflow" $(CMAKE_FLAGS)

test-asan: deps
	$(ASAN_CONFIGURE)
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -LE consumer -j $(JOBS)

# ThreadSanitizer over the tests that exercise threads (label "concurrency").
test-tsan: deps
	cmake -S . -B $(BUILD)/tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	  -DVELM_SANITIZE=thread -DVELM_BUILD_TOOLS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)/tsan -j $(JOBS) --target velm_concurrency_tests
	cd $(BUILD)/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L concurrency -j $(JOBS)

$(BUILD)/fuzz/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
	  -DVELM_BUILD_FUZZ=ON -DVELM_BUILD_TESTS=OFF -DVELM_BUILD_TOOLS=OFF -DVELM_SANITIZE="address;undefined;float-cast-overflow"

# Each fuzz target over its seed corpus only: a quick regression check.
fuzz-seeds: deps $(BUILD)/fuzz/CMakeCache.txt
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target velm_fuzzers
	@set -e; for f in fuzz/fuzz_*.cpp; do [ -e $$f ] || continue; n=$$(basename $$f .cpp); \
	  echo "== $$n over its seeds"; \
	  $(BUILD)/fuzz/fuzz/$$n -runs=0 fuzz/corpus/$${n#fuzz_}; done

# A bounded fuzzing run per target: FUZZ_RUNS executions, or FUZZ_SECONDS if that
# comes first; new inputs are kept in $(BUILD)/fuzz/corpus/<target>. Then a short
# mutation campaign of the sample venue through the command-line tool.
FUZZ_RUNS ?= 1000000
FUZZ_SECONDS ?= 600
CAMPAIGN_N ?= 20
fuzz: deps $(BUILD)/fuzz/CMakeCache.txt
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target velm_fuzzers
	@set -e; for f in fuzz/fuzz_*.cpp; do [ -e $$f ] || continue; n=$$(basename $$f .cpp); \
	  case $$n in fuzz_parse_json|fuzz_venue_check) len=1048576;; fuzz_path_part|fuzz_schedule) len=4096;; *) len=65536;; esac; \
	  mkdir -p $(BUILD)/fuzz/corpus/$$n $(BUILD)/fuzz/artifacts; \
	  echo "== $$n: $(FUZZ_RUNS) runs, at most $(FUZZ_SECONDS) s, inputs up to $$len bytes"; \
	  $(BUILD)/fuzz/fuzz/$$n -runs=$(FUZZ_RUNS) -max_total_time=$(FUZZ_SECONDS) -max_len=$$len -timeout=20 -rss_limit_mb=4096 \
	    -print_final_stats=1 -artifact_prefix=$(BUILD)/fuzz/artifacts/$$n- $(BUILD)/fuzz/corpus/$$n fuzz/corpus/$${n#fuzz_}; done
	$(ASAN_CONFIGURE)
	cmake --build $(BUILD)/asan -j $(JOBS) --target velm
	python3 scripts/mutation_campaign.py --velm $(BUILD)/asan/tools/velm/velm --venue data/sample/venue.json \
	  --n $(CAMPAIGN_N) --work $(BUILD)/campaign --jobs $(JOBS)

bench: build
	@bash scripts/bench.sh $(BUILD)/release

# Plain build and tests, the thread and fuzz checks, then the sanitizer build; CTest's summary closes the run.
test: deps test-release test-tsan fuzz-seeds test-asan

clean:
	rm -rf $(BUILD)
