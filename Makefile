# Front door of the build: CMake and Ninja do the work, these targets are all a user needs.
#   make              build everything in build/ (checks the Debian packages first)
#   make test         build, check formatting and clang-tidy (tools/check-style.sh), run every
#                     test and a short run of each fuzz target, build and check the package; with
#                     CI=true or SANITIZE=1 also a second run of every test under
#                     AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
#   make demo         run ORDEDIT on the demo game in build/demo/ (made on first use)
#   make demo-mon     run ORDMON on the same demo game
#   make demo-reset   throw the demo game away and make a fresh one
#   make install      build a Release in build-release/ and install both programs and their man
#                     pages under PREFIX (default /usr/local); DESTDIR stages the install
#   make deb          build the Debian package ordwick-tools in build-release/
#   make package-check  build the package and check it with lintian (part of make test); with
#                     WERROR=1 or CI=true the Release build treats warnings as errors too
#   make screenshots  play the screens on the demo game and write the pictures in docs/screens/
#   make fuzz-short   build the fuzz targets with clang in build-fuzz/ and run each for 8 seconds
#   make fuzz         the same for FUZZ_SECONDS (default 300) each
#   make bench        build a Release in build-bench/, measure both programs against their
#                     anchors, print the table and write it to docs/performance.md
#   make clean        remove every build directory

BUILD_DIR := build
ASAN_DIR := build-asan
DEMO_DIR := $(BUILD_DIR)/demo
BUILD_TYPE ?= Debug

# CI builds with warnings as errors and adds the sanitizer run; SANITIZE=1 or WERROR=1 ask for
# either by hand.
ifeq ($(CI),true)
  SANITIZE := 1
  WERROR := 1
endif
ifeq ($(WERROR),1)
  WERROR_FLAG := ON
else
  WERROR_FLAG := OFF
endif

JOBS ?= $(shell tools/cpu-count.sh)
CTEST := ctest --output-on-failure --no-tests=error -j $(JOBS)

configure = cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
  -DORD_WERROR=$(WERROR_FLAG) -DORD_SANITIZE=$(2) -DBUILD_TESTING=ON --log-level=WARNING

.PHONY: all deps build test demo-programs demo demo-mon demo-reset release install deb package-check
.PHONY: screenshots clean
.PHONY: fuzz-short fuzz

all: build

deps:
	@tools/check-deps.sh

build: deps
	@$(call configure,$(BUILD_DIR),OFF)
	ninja -C $(BUILD_DIR)

test: build
	tools/check-style.sh $(BUILD_DIR)
	cd $(BUILD_DIR) && $(CTEST)
	$(MAKE) --no-print-directory fuzz-short
	$(MAKE) --no-print-directory package-check
ifeq ($(SANITIZE),1)
	@$(call configure,$(ASAN_DIR),ON)
	ninja -C $(ASAN_DIR)
	cd $(ASAN_DIR) && UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan-suppressions.txt:print_suppressions=0 $(CTEST)
endif

# The demo needs only the two programs and the generator, so it runs even while a test that
# someone is writing does not build.
demo-programs: deps
	@$(call configure,$(BUILD_DIR),OFF)
	ninja -C $(BUILD_DIR) ordedit ordmon make_demo_game

make_demo = test -d $(DEMO_DIR) || $(BUILD_DIR)/tools/make_demo_game $(DEMO_DIR)

demo: demo-programs
	@$(make_demo)
	cd $(DEMO_DIR) && ../playeredit/ordedit

demo-mon: demo-programs
	@$(make_demo)
	cd $(DEMO_DIR) && ../monsteredit/ordmon

demo-reset: demo-programs
	rm -rf $(DEMO_DIR)
	@$(make_demo)

# Installing and packing use a Release build of their own, without the tests, so that they
# never ship a Debug build and never wait for the tests to compile.
RELEASE_DIR := build-release
PREFIX ?= /usr/local

release: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DORD_WERROR=$(WERROR_FLAG) --log-level=WARNING
	ninja -C $(RELEASE_DIR)

install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

deb: release
	cd $(RELEASE_DIR) && rm -f ordwick-tools_*.deb && cpack -G DEB

# The package as Debian's checker sees it: no error or warning (skipped where lintian is not
# installed; the package list installs it).
package-check: deb
	@if command -v lintian >/dev/null; then \
	  lintian --fail-on error,warning $(RELEASE_DIR)/ordwick-tools_*.deb && \
	  echo "package-check: lintian finds nothing in the package"; \
	else echo "package-check: lintian is not installed; package not checked"; fi

# The pictures are drawn from the real programs in a pseudo-terminal; the test of the same name
# fails when a checked-in picture no longer matches.
screenshots: deps
	@$(call configure,$(BUILD_DIR),OFF)
	ninja -C $(BUILD_DIR) screen_pictures_test
	ORD_UPDATE_PICTURES=1 $(BUILD_DIR)/tests/docs/screen_pictures_test

FUZZ_SECONDS ?= 300

fuzz-short: deps
	tests/fuzz/run_fuzzers.sh 8

fuzz: deps
	tests/fuzz/run_fuzzers.sh $(FUZZ_SECONDS)

# The bench measures a Release build of its own (with the test harness it drives the programs
# through); its short form runs among the tests.
BENCH_DIR := build-bench

.PHONY: bench
bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
	  -DORD_WERROR=$(WERROR_FLAG) --log-level=WARNING
	ninja -C $(BENCH_DIR) bench_driver
	$(BENCH_DIR)/tools/bench/bench_driver --output docs/performance.md

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(RELEASE_DIR) $(BENCH_DIR) build-fuzz
