# Two commands do all the set-up: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

SANITIZE_DIR ?= build-sanitize

.PHONY: all deps configure build run run-reader test bench dist sanitize clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# SCANNER=test scans from SANE's test backend (the project's configuration)
# instead of the system's scanners. ARGS="-ecf -hidden" (or "-debug", ...)
# passes the program's switches.
run: build
	@SCANNER=$(SCANNER) ./scripts/run-main.sh $(BUILD_DIR) $(ARGS)

# The reader (the viewer edition) on the same default database, as `run`.
run-reader: build
	@SCANNER=$(SCANNER) PROGRAM=sortavo_reader ./scripts/run-main.sh $(BUILD_DIR) $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Every test under AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer, in a build folder of its own.
# intercept_tls_get_addr=0: this compiler's sanitizer runtime takes a dynamic
# TLS block that happens to start 16 bytes into a page for an old glibc's
# header, reads garbage bounds from before it, and its leak checker dies at
# exit ("Tracer caught signal 11") after a passing test; whether a block lands
# there depends on the environment's size, so it struck under ctest only.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORTAVO_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# The installation medium in $(BUILD_DIR)/dist: run its ./setup, or
# English/Setup [folder] directly.
dist: build
	@./scripts/make-dist.sh $(BUILD_DIR)

bench: build
	@./scripts/run-benchmarks.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
