# Two entry points: `make run` builds and starts the program, `make test`
# builds and runs every test, once plainly and once under AddressSanitizer
# and UndefinedBehaviorSanitizer.
JOBS ?= 2
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: run build test test-plain test-sanitized

build:
	cmake -S . -B build
	cmake --build build -j $(JOBS)

run: build
	./build/quillmere

test: test-plain test-sanitized

test-plain: build
	cd build && $(CTEST)

test-sanitized:
	cmake -S . -B build-sanitized -DQUILLMERE_SANITIZE=ON
	cmake --build build-sanitized -j $(JOBS)
	cd build-sanitized && ASAN_OPTIONS=halt_on_error=1:abort_on_error=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(CTEST)
