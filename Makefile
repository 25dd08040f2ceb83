# For developers; on a fresh machine, tools/run and tools/test install what
# is missing first and then call `make run` and `make test`.
#
# `make run` builds the program alone and starts it; `make test` runs the
# loader under libFuzzer, then every test in an optimised build with GCC
# and again under AddressSanitizer and UndefinedBehaviorSanitizer with
# clang: so each compiler builds the whole tree, tests and benchmarks
# included, in a build that runs the suite anyway. The test builds treat
# warnings as errors and need every optional part.
JOBS ?= 2
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS)
CHECKED = -DQUILLMERE_WERROR=ON -DQUILLMERE_REQUIRE_ALL=ON
GCC = -DCMAKE_CXX_COMPILER=g++
CLANG = -DCMAKE_CXX_COMPILER=clang++
# Build directory $(1) is started afresh unless compiler $(2) made it:
# CMake given another compiler empties the cache, options and all.
made_by = grep -qs '^CMAKE_CXX_COMPILER:[^=]*=\(.*/\)\?$(2)$$' $(1)/CMakeCache.txt || rm -rf $(1)

.PHONY: run program build test test-optimised test-sanitized test-fuzz bench

run: program
	./build/quillmere

# The program as users run it: libstdc++ linked in and -O3, for a quick
# start and the listing's loops done many bytes at a time.
FAST_START = -DQUILLMERE_STATIC_LIBSTDCXX=ON -DCMAKE_BUILD_TYPE=Release

program:
	cmake -S . -B build $(FAST_START)
	cmake --build build -j $(JOBS) --target quillmere

build:
	cmake -S . -B build $(FAST_START)
	cmake --build build -j $(JOBS)

test: test-fuzz test-optimised test-sanitized

# GCC, Debian's compiler, at -O3, where some of its warnings only show.
test-optimised:
	@$(call made_by,build-tests,g++)
	cmake -S . -B build-tests $(GCC) -DCMAKE_BUILD_TYPE=Release $(CHECKED)
	cmake --build build-tests -j $(JOBS)
	cd build-tests && $(CTEST)

# clang, with which a packager may build it as well.
test-sanitized:
	@$(call made_by,build-sanitized,clang++)
	cmake -S . -B build-sanitized $(CLANG) -DQUILLMERE_SANITIZE=ON $(CHECKED)
	cmake --build build-sanitized -j $(JOBS)
	cd build-sanitized && ASAN_OPTIONS=halt_on_error=1:abort_on_error=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(CTEST)

# The CATALOGUE loader under libFuzzer for a short while, sanitized; new
# inputs go to build-fuzz/corpus, the seeds in tests/fuzz/corpus stay as
# they are.
FUZZ_SECONDS ?= 30
test-fuzz:
	cmake -S . -B build-fuzz $(CLANG) -DQUILLMERE_FUZZ=ON -DBUILD_TESTING=OFF -DQUILLMERE_WERROR=ON
	cmake --build build-fuzz -j $(JOBS) --target catalogue_loader_fuzzer
	mkdir -p build-fuzz/corpus
	./build-fuzz/catalogue_loader_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  build-fuzz/corpus tests/fuzz/corpus > build-fuzz/fuzz.log 2>&1 || \
	  { tail -n 60 build-fuzz/fuzz.log; exit 1; }
	@grep -E '^(Done|stat::number_of_executed_units)' build-fuzz/fuzz.log

# Benchmarks (not part of `make test`; `tools/install-packages bench`
# first): each job's time as a ratio to its floor, then the whole
# program's output, memory and start-up budgets. Both always run; the
# status is 1 when either reports a miss.
bench: build
	./build/bench/quillmere_bench; ratios=$$?; \
	  bench/budgets.sh build/quillmere; budgets=$$?; \
	  test $$ratios -eq 0 -a $$budgets -eq 0
